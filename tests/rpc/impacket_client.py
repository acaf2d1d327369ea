# A client of the test server built on impacket, an implementation of
# DCE/RPC that shares nothing with ours: binds, asks the management
# interface for the interface ids, and calls test procedures whose request
# and response take several fragments.  Prints one "key value" line per
# finding; the C++ test checks them.
import os
import struct
import sys

from impacket.dcerpc.v5 import mgmt, transport
from impacket.uuid import bin_to_uuidtup, uuidtup_to_bin

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from impacket_test_interface import (TEST_UUID, ByteArray, EchoBlock, EchoBlockResponse,  # noqa: E402
                                     EchoText, EchoTextResponse)
import impacket_privacy  # noqa: E402


def connect(port):
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    dce = impacket_privacy.connect(t)
    return dce


def main():
    port = sys.argv[1]
    dce = connect(port)
    dce.bind(mgmt.MSRPC_UUID_MGMT)
    r = mgmt.hinq_if_ids(dce)
    print('count %d' % r['if_id_vector']['count'])
    for i in range(r['if_id_vector']['count']):
        e = r['if_id_vector']['if_id'][i]
        u, v = bin_to_uuidtup(e['Uuid'] + struct.pack('<HH', e['VersMajor'], e['VersMinor']))
        print('interface %s %s' % (u.lower(), v))
    r = mgmt.his_server_listening(dce)
    print('listening-status %d' % r['status'])
    dce.disconnect()

    dce = connect(port)
    dce.bind(uuidtup_to_bin(TEST_UUID))
    dce.set_max_fragment_size(1024)  # our requests in fragments of 1 KiB
    n = 20000
    data = bytes((i * 13 + 1) & 0xff for i in range(n))
    req = EchoBlock()
    req['count'] = n
    req['data'] = list(data[i:i + 1] for i in range(n))
    resp = dce.request(req, checkError=False)
    echoed = b''.join(resp['echoed'])
    print('echo-equal %d' % (echoed == data))
    print('echo-sum-equal %d' % (resp['sum'] == sum(data) & 0xffffffff))

    req = EchoText()
    req['text'] = 'dictation\x00'
    req['cap'] = 64
    resp = dce.request(req, checkError=False)
    print('upper %s' % str(resp['upper']).rstrip('\x00'))
    print('length %d' % resp['length'])
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
