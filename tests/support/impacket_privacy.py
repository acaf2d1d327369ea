# Connects an impacket transport as the test process's programs connect:
# with the NTLM identity of ORVANTA_RPC_IDENTITY_FILE ("user:password" or
# "DOMAIN\user:password" on its first line) at packet privacy, since the
# test server answers nothing in clear text.  Without the variable the
# connection stays plain.
import os

from impacket.dcerpc.v5 import rpcrt


def connect(t):
    """A connected DCE/RPC object over the transport t."""
    path = os.environ.get('ORVANTA_RPC_IDENTITY_FILE')
    if path:
        with open(path) as f:
            line = f.readline().rstrip('\r\n')
        who, _, password = line.partition(':')
        domain = ''
        if '\\' in who:
            domain, who = who.split('\\', 1)
        t.set_credentials(who, password, domain)
    dce = t.get_dce_rpc()
    if path:
        dce.set_auth_type(rpcrt.RPC_C_AUTHN_WINNT)
        dce.set_auth_level(rpcrt.RPC_C_AUTHN_LEVEL_PKT_PRIVACY)
    dce.connect()
    return dce
