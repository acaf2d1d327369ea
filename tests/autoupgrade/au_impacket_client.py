# A client of the test server's auto-upgrade interface built on impacket,
# an implementation of DCE/RPC and NDR that shares nothing with ours:
# Connect, the package opening (the 18304-byte block decoded here with
# Python's struct module) and a block of a download.  Prints one
# "key value" line per finding; the C++ test checks them.
import os
import struct
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import STR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray
from impacket.uuid import uuidtup_to_bin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import impacket_privacy  # noqa: E402
from described_interface import interface  # noqa: E402

AUIF_UUID = interface('autoupgrade/au_interface.idl')


class Connect(NDRCALL):
    opnum = 1
    structure = (('client', STR), ('product', STR), ('application', STR), ('major', ULONG), ('minor', ULONG))


class ConnectResponse(NDRCALL):
    structure = (('token', ULONG), ('ErrorCode', ULONG))


class OpenPackage2(NDRCALL):
    opnum = 12
    structure = (('token', ULONG),)


class OpenPackage2Response(NDRCALL):
    structure = (('block', '18304s'), ('ErrorCode', ULONG))


class Bytes(NDRUniConformantArray):
    item = 'c'


class TransferBuffer2(NDRCALL):
    opnum = 13
    structure = (('token', ULONG), ('name', STR), ('size', ULONG))


class TransferBuffer2Response(NDRCALL):
    structure = (('buffer', Bytes), ('count', ULONG), ('ErrorCode', ULONG))


class Disconnect(NDRCALL):
    opnum = 6
    structure = (('token', ULONG),)


class DisconnectResponse(NDRCALL):
    structure = (('ErrorCode', ULONG),)


def text(field):
    return field.split(b'\x00', 1)[0].decode('latin-1')


def main():
    port = sys.argv[1]
    rpc = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    dce = impacket_privacy.connect(rpc)
    dce.bind(uuidtup_to_bin(AUIF_UUID))

    req = Connect()
    req['client'], req['product'], req['application'] = 'peer-client\x00', 'ZAV\x00', 'Clients\x00'
    req['major'], req['minor'] = 0, 0
    resp = dce.request(req, checkError=False)
    token = resp['token']
    print('connect %d token-set %d' % (resp['ErrorCode'], token != 0))

    req = OpenPackage2()
    req['token'] = token
    resp = dce.request(req, checkError=False)
    block = resp['block']
    count = struct.unpack_from('<I', block, 0)[0]
    print('open %d count %d' % (resp['ErrorCode'], count))
    for i in range(min(count, 75)):
        at = 4 + 244 * i
        name, version = text(block[at:at + 128]), text(block[at + 128:at + 192])
        size = struct.unpack_from('<I', block, at + 192)[0]
        y, mo, d, h, mi, s, frac = struct.unpack_from('<hHHHHHI', block, at + 196)
        print('item%d %s %s %d %04d-%02d-%02d %02d:%02d:%02d' % (i, name, version, size, y, mo, d, h, mi, s))

    req = TransferBuffer2()
    req['token'], req['name'], req['size'] = token, 'notes.txt\x00', 32768
    resp = dce.request(req, checkError=False)
    data = b''.join(resp['buffer'])
    print('transfer %d count %d array %d %s' % (resp['ErrorCode'], resp['count'], len(data),
                                                 data[:resp['count']].decode()))

    req = Disconnect()
    req['token'] = token
    print('disconnect %d' % dce.request(req, checkError=False)['ErrorCode'])
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
