# impacket as a client of the test server's RPC over HTTP ("ncacn_http")
# port: its transport reads the "ncacn_http/1.0" banner, then binds the
# test interface with NTLM at packet privacy and makes one sealed call.
# Arguments: port user password.  Prints "upper TEXT" and "length N", or
# "error ..." on a failure.
import os
import sys

from impacket.dcerpc.v5 import rpcrt, transport
from impacket.uuid import uuidtup_to_bin

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from impacket_test_interface import TEST_UUID, EchoText  # noqa: E402


def main():
    port, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        t = transport.DCERPCTransportFactory('ncacn_http:127.0.0.1[%s]' % port)
        t.set_credentials(user, password, '')
        dce = t.get_dce_rpc()
        dce.set_auth_type(rpcrt.RPC_C_AUTHN_WINNT)
        dce.set_auth_level(rpcrt.RPC_C_AUTHN_LEVEL_PKT_PRIVACY)
        dce.connect()
        dce.bind(uuidtup_to_bin(TEST_UUID))
        req = EchoText()
        req['text'] = 'over http\x00'
        req['cap'] = 32
        resp = dce.request(req, checkError=False)
        print('upper %s' % str(resp['upper']).rstrip('\x00'))
        print('length %d' % resp['length'])
        dce.disconnect()
    except Exception as e:  # the C++ test shows what failed
        print('error %s' % e)


main()
