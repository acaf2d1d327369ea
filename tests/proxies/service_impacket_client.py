# A client of the test server's service interfaces built on impacket, an
# implementation of DCE/RPC and NDR that shares nothing with ours: the
# voice-response, job-transfer and transfer-target procedures encoded from
# impacket's own types (its alignment, its strings, its unique pointers).
# Prints one "key value" line per finding; the C++ test checks them.
import os
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import LONG, LPSTR, NULL, SHORT, STR, UCHAR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRSTRUCT
from impacket.uuid import uuidtup_to_bin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import impacket_privacy  # noqa: E402
from described_interface import interface  # noqa: E402

VR_UUID = interface('rpc/vr_interface.idl')
DJT_UUID = interface('rpc/djt_interface.idl')
TARGET_UUID = interface('rpc/djt_target_interface.idl')


def fnv(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xffffffff
    return h


def signed(v):
    return v - (1 << 32) if v >= (1 << 31) else v


class ExecuteOutdial(NDRCALL):
    opnum = 3
    structure = (('channel', SHORT), ('a', LONG), ('b', LONG), ('c', LONG))


class SendSinkInformation(NDRCALL):
    opnum = 6
    structure = (('kind', SHORT), ('text', STR), ('value', LONG))


class SetChannelBusyState(NDRCALL):
    opnum = 8
    structure = (('channel', SHORT), ('busy', UCHAR))


class StatusResponse(NDRCALL):
    structure = (('ErrorCode', ULONG),)


class ExecuteOutdialResponse(StatusResponse):
    pass


class SendSinkInformationResponse(StatusResponse):
    pass


class SetChannelBusyStateResponse(StatusResponse):
    pass


class ExecuteDigitalJobTransferResponse(StatusResponse):
    pass


# The job-transfer control block, its members in order; impacket places
# them by its own alignment rules.  The record's last byte, a gap, is sent
# as a member: the record travels as its 632 bytes.
class ControlBlock(NDRSTRUCT):
    structure = (
        ('t0', '81s'), ('t81', '41s'), ('t122', '81s'), ('t203', '41s'), ('t244', '26s'),
        ('v272', LONG), ('t276', '26s'), ('v304', LONG), ('v308', LONG), ('v312', LONG),
        ('t316', '51s'), ('c367', UCHAR), ('s368', SHORT), ('s370', SHORT), ('c372', UCHAR),
        ('s374', SHORT), ('t376', '81s'), ('v460', LONG), ('t464', '26s'), ('t490', '26s'),
        ('t516', '26s'), ('t542', '26s'), ('t568', '26s'), ('c594', '6s'), ('v600', LONG),
        ('c604', UCHAR), ('t605', '26s'), ('gap631', '1s'),
    )


class ExecuteDigitalJobTransfer(NDRCALL):
    opnum = 3
    structure = (('block', ControlBlock),)


class RegisterClient(NDRCALL):
    opnum = 0
    structure = (('name', STR), ('host', STR))


class RegisterClientResponse(NDRCALL):
    structure = (('token', ULONG), ('ErrorCode', ULONG))


class CheckTranscribed(NDRCALL):
    opnum = 6
    structure = (('token', ULONG), ('a', ULONG), ('b', ULONG), ('n', ULONG))


class CheckTranscribedResponse(NDRCALL):
    structure = (('text', STR), ('ErrorCode', ULONG))


class UserBlock(NDRSTRUCT):
    structure = tuple(('t%d' % i, '61s') for i in range(8)) + (('flag', UCHAR),)


class UserGetFirst(NDRCALL):
    opnum = 8
    structure = (('token', ULONG), ('kind', LONG), ('login', LPSTR))


class UserGetFirstResponse(NDRCALL):
    structure = (('user', UserBlock), ('ErrorCode', ULONG))


def bind(port, uuid):
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    dce = impacket_privacy.connect(t)
    dce.bind(uuidtup_to_bin(uuid))
    return dce


def main():
    port = sys.argv[1]
    dce = bind(port, VR_UUID)
    req = ExecuteOutdial()
    req['channel'], req['a'], req['b'], req['c'] = -2, 3, 4, 5
    print('outdial %d' % signed(dce.request(req, checkError=False)['ErrorCode']))
    req = SendSinkInformation()
    req['kind'], req['text'], req['value'] = 2, 'sink\x00', 9
    print('sink %d' % signed(dce.request(req, checkError=False)['ErrorCode']))
    req = SetChannelBusyState()
    req['channel'], req['busy'] = 4, 0xFE
    print('busy %d' % signed(dce.request(req, checkError=False)['ErrorCode']))
    dce.disconnect()

    dce = bind(port, DJT_UUID)
    block = ControlBlock()
    for name, kind in ControlBlock.structure:
        if isinstance(kind, str):
            block[name] = name.encode().ljust(int(kind[:-1]), b'\x00')
        else:
            block[name] = 0
    block['v272'], block['s374'], block['c604'], block['v600'] = -5, 0x1234, 0x59, 0x7F00FF01
    data = block.getData()
    print('block-size %d' % len(data))
    req = ExecuteDigitalJobTransfer()
    req['block'] = block
    answer = dce.request(req, checkError=False)['ErrorCode']
    print('block-digest-equal %d' % (answer == fnv(data)))
    dce.disconnect()

    dce = bind(port, TARGET_UUID)
    req = RegisterClient()
    req['name'], req['host'] = 'station-peer\x00', 'HOST\x00'
    resp = dce.request(req, checkError=False)
    token = resp['token']
    print('register %d token-set %d' % (resp['ErrorCode'], token != 0))
    req = CheckTranscribed()
    req['token'], req['a'], req['b'], req['n'] = token, 4, 5, 32
    resp = dce.request(req, checkError=False)
    print('transcribed %s' % str(resp['text']).rstrip('\x00'))
    req = UserGetFirst()
    req['token'], req['kind'], req['login'] = token, 3, NULL
    resp = dce.request(req, checkError=False)
    user = resp['user']
    print('user %s %d %d' % (user['t0'].rstrip(b'\x00').decode(), user['flag'], resp['ErrorCode']))
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
