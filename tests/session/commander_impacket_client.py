# A client of the test server's commander interface built on impacket, an
# implementation of DCE/RPC and NDR that shares nothing with ours: the one
# procedure encoded from impacket's own types.  Prints one "key value" line
# per finding; the C++ test checks them.
import os
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import STR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL
from impacket.uuid import uuidtup_to_bin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import impacket_privacy  # noqa: E402
from described_interface import interface  # noqa: E402

COMMANDER_UUID = interface('rpc/commander_interface.idl')


class GetAddressForService(NDRCALL):
    opnum = 0
    structure = (('service', ULONG), ('text', STR), ('size', ULONG))


class GetAddressForServiceResponse(NDRCALL):
    structure = (('answer', STR), ('ErrorCode', ULONG))


def ask(dce, service, size):
    req = GetAddressForService()
    req['service'], req['text'], req['size'] = service, '\x00', size
    resp = dce.request(req, checkError=False)
    return str(resp['answer']).rstrip('\x00'), resp['ErrorCode']


def main():
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % sys.argv[1])
    dce = impacket_privacy.connect(t)
    dce.bind(uuidtup_to_bin(COMMANDER_UUID))
    for service, size in ((1, 120), (4, 120), (4, 8), (9, 120)):
        answer, code = ask(dce, service, size)
        print('service %d size %d answer <%s> status %d' % (service, size, answer, code))
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
