# A client of the test server on impacket's DCE/RPC and NTLM, which share
# nothing with ours: binds with NTLM at packet privacy (or without
# authentication when the user is "-"), asks the management interface for
# the interface ids and makes sealed calls, one of them in fragments.
# Prints one "key value" line per finding; failures as "error <code>".
import re
import os
import struct
import sys

from impacket.dcerpc.v5 import mgmt, rpcrt, transport
from impacket.uuid import bin_to_uuidtup, uuidtup_to_bin

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from impacket_test_interface import (TEST_UUID, ByteArray, EchoBlock, EchoBlockResponse,  # noqa: E402
                                     EchoText, EchoTextResponse)


def connect(port, user, password, domain):
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    if user != '-':
        t.set_credentials(user, password, domain)
    dce = t.get_dce_rpc()
    if user != '-':
        dce.set_auth_type(rpcrt.RPC_C_AUTHN_WINNT)
        dce.set_auth_level(rpcrt.RPC_C_AUTHN_LEVEL_PKT_PRIVACY)
    dce.connect()
    return dce


def main():
    port, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    domain = sys.argv[4] if len(sys.argv) > 4 else ''
    try:
        dce = connect(port, user, password, domain)
        dce.bind(mgmt.MSRPC_UUID_MGMT)
        r = mgmt.hinq_if_ids(dce)
        print('count %d' % r['if_id_vector']['count'])
        for i in range(r['if_id_vector']['count']):
            e = r['if_id_vector']['if_id'][i]
            u, v = bin_to_uuidtup(e['Uuid'] + struct.pack('<HH', e['VersMajor'], e['VersMinor']))
            print('interface %s %s' % (u.lower(), v))
        dce.disconnect()

        dce = connect(port, user, password, domain)
        dce.bind(uuidtup_to_bin(TEST_UUID))
        req = EchoText()
        req['text'] = 'sealed dictation\x00'
        req['cap'] = 64
        resp = dce.request(req, checkError=False)
        print('upper %s' % str(resp['upper']).rstrip('\x00'))
        print('length %d' % resp['length'])

        dce.set_max_fragment_size(1024)  # sealed requests in fragments
        n = 6000
        data = bytes((i * 13 + 1) & 0xff for i in range(n))
        req = EchoBlock()
        req['count'] = n
        req['data'] = list(data[i:i + 1] for i in range(n))
        resp = dce.request(req, checkError=False)
        print('echo-equal %d' % (b''.join(resp['echoed']) == data))
        print('echo-sum-equal %d' % (resp['sum'] == sum(data) & 0xffffffff))
        dce.disconnect()
    except rpcrt.DCERPCException as e:
        code = e.get_error_code()
        if code is None:  # impacket gives the status's name, or its hex for one it has no name for
            names = {v: k for k, v in rpcrt.rpc_status_codes.items()}
            m = re.search(r'([0-9a-fA-F]{8})', str(e))
            code = names.get(str(e), int(m.group(1), 16) if m else 0)
        print('error %d' % code)
        return
    print('done')


if __name__ == '__main__':
    main()
