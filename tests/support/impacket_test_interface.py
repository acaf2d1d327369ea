# The test interface of the test server as impacket describes it: its id and
# the two echo procedures the peer tests call.  Shared by the impacket
# clients of the RPC and NTLM tests.
from impacket.dcerpc.v5.dtypes import STR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray

TEST_UUID = ('5c2e7a1e-3b6f-4d0a-9c1e-7e57ed000001', '1.0')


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
