# A client of the test server's dictation-channel procedures built on
# impacket, an implementation of DCE/RPC that shares nothing with ours: it
# encodes the requests and decodes the answers of a count byte with its
# conformant array, a string with a short and an array of channel records,
# and an array in with a byte array out.  Prints one "key value" line per
# finding; the C++ test checks them.
import os
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import LONG, STR, UCHAR, ULONG, USHORT
from impacket.dcerpc.v5.ndr import NDRCALL, NDRSTRUCT, NDRUniConformantArray, NDRUniFixedArray
from impacket.uuid import uuidtup_to_bin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import impacket_privacy  # noqa: E402
from described_interface import interface  # noqa: E402

MAIN_UUID = interface('rpc/main_interface.idl')


def fixed_bytes(n):
    class Fixed(NDRUniFixedArray):
        def getDataLen(self, data, offset=0):
            return n
    return Fixed


class ULongArray(NDRUniConformantArray):
    item = ULONG


class ByteArray(NDRUniConformantArray):
    item = 'c'


class ChannelRecord(NDRSTRUCT):
    # 788 bytes: a name of 80, the texts and flags up to 484, the channel's
    # number at 484, the rest.
    structure = (('Text0', fixed_bytes(80)), ('Middle', fixed_bytes(404)), ('Value484', LONG),
                 ('Rest', fixed_bytes(300)))


class ChannelRecords(NDRUniConformantArray):
    item = ChannelRecord


class GetVoicePathCount(NDRCALL):
    opnum = 67
    structure = (('token', ULONG), ('count', UCHAR))


class GetVoicePathCountResponse(NDRCALL):
    structure = (('count', UCHAR), ('ids', ULongArray), ('ErrorCode', LONG))


class GetClientChannelData(NDRCALL):
    opnum = 6
    structure = (('token', ULONG), ('client', STR), ('count', USHORT))


class GetClientChannelDataResponse(NDRCALL):
    structure = (('rows', ChannelRecords), ('ErrorCode', LONG))


class DownloadProfileFields(NDRCALL):
    opnum = 127
    structure = (('token', ULONG), ('fields', ULongArray), ('count', ULONG), ('size', ULONG))


class DownloadProfileFieldsResponse(NDRCALL):
    structure = (('text', ByteArray), ('ErrorCode', LONG))


def main():
    port = sys.argv[1]
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    dce = impacket_privacy.connect(t)
    dce.bind(uuidtup_to_bin(MAIN_UUID))

    req = GetVoicePathCount()
    req['token'] = 0
    req['count'] = 4
    resp = dce.request(req, checkError=False)
    ids = ' '.join('%d' % i['Data'] for i in resp['ids'])
    print('voicepaths %d %d %s' % (resp['ErrorCode'], resp['count'], ids))

    req = GetClientChannelData()
    req['token'] = 0
    req['client'] = 'vr-west\x00'
    req['count'] = 2
    resp = dce.request(req, checkError=False)
    rows = resp['rows']
    print('channels %d %d' % (resp['ErrorCode'], len(rows)))
    for r in rows:
        name = b''.join(r['Text0']) if isinstance(r['Text0'], list) else bytes(r['Text0'])
        print('channel %d %s' % (r['Value484'], name.split(b'\x00')[0].decode()))

    req = DownloadProfileFields()
    req['token'] = 0
    for n in (3, 14):
        f = ULONG()
        f['Data'] = n
        req['fields'].append(f)
    req['count'] = 2
    req['size'] = 32
    resp = dce.request(req, checkError=False)
    text = b''.join(resp['text'])
    print('fields %d %d %s' % (resp['ErrorCode'], len(text), text.split(b'\x00')[0].decode()))
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
