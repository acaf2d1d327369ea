# The test interface of the test server as impacket describes it: its id and
# the two echo procedures the peer tests call.  Shared by the impacket
# clients of the RPC and NTLM tests.
from impacket.dcerpc.v5.dtypes import STR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray

from described_interface import interface

TEST_UUID = interface('testserver/test_interface.idl')


class ByteArray(NDRUniConformantArray):
    item = 'c'


class EchoBlock(NDRCALL):
    opnum = 1
    structure = (('count', ULONG), ('data', ByteArray))


class EchoBlockResponse(NDRCALL):
    structure = (('echoed', ByteArray), ('sum', ULONG))


class EchoText(NDRCALL):
    opnum = 3
    structure = (('text', STR), ('cap', ULONG))


class EchoTextResponse(NDRCALL):
    structure = (('upper', STR), ('length', ULONG))
