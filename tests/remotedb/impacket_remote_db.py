# A client of the test server's remote database interface built on
# impacket, whose NDR shares nothing with ours: it opens a session by
# handle 0, runs statements, selects with column binds, fetches a row block
# and reads a failure's text.  Prints one "key value" line per finding; the
# C++ test checks them.
import os
import struct
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import LONG, STR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray
from impacket.uuid import uuidtup_to_bin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import impacket_privacy  # noqa: E402
from described_interface import interface  # noqa: E402

# The token a registration gave (the channel is a registered client's).
TOKEN = int(sys.argv[2]) if len(sys.argv) > 2 else 0

REMOTE_DB_UUID = interface('rpc/remote_db_interface.idl')


class UlongArray(NDRUniConformantArray):
    item = '<L'


class ByteArray(NDRUniConformantArray):
    item = 'c'


class SetCommand(NDRCALL):
    opnum = 14
    structure = (('token', ULONG), ('handle', ULONG), ('text', STR))


class SetCommandResponse(NDRCALL):
    structure = (('handle', ULONG), ('status', LONG))


class Exec(NDRCALL):
    opnum = 12
    structure = (('token', ULONG), ('handle', ULONG))


class ExecResponse(NDRCALL):
    structure = (('handle', ULONG), ('status', LONG))


class DoSERB(NDRCALL):
    opnum = 11
    structure = (('token', ULONG), ('handle', ULONG), ('text', STR), ('count', ULONG), ('columns', UlongArray),
                 ('types', UlongArray), ('lengths', UlongArray))


class DoSERBResponse(NDRCALL):
    structure = (('handle', ULONG), ('out1', LONG), ('out2', LONG), ('out3', LONG), ('out4', LONG),
                 ('status', LONG))


class SelectNextNRows(NDRCALL):
    opnum = 17
    structure = (('token', ULONG), ('handle', ULONG), ('capacity', ULONG), ('wanted', ULONG))


class SelectNextNRowsResponse(NDRCALL):
    structure = (('handle', ULONG), ('capacity', ULONG), ('block', ByteArray), ('delivered', ULONG),
                 ('status', LONG))


class GetErrorInformation(NDRCALL):
    opnum = 20
    structure = (('token', ULONG), ('handle', ULONG), ('size', ULONG))


class GetErrorInformationResponse(NDRCALL):
    structure = (('handle', ULONG), ('number', LONG), ('text', ByteArray), ('status', LONG))


def run(dce, handle, text):
    req = SetCommand()
    req['token'] = TOKEN
    req['handle'] = handle
    req['text'] = text + '\x00'
    resp = dce.request(req, checkError=False)
    handle = resp['handle']
    req = Exec()
    req['token'] = TOKEN
    req['handle'] = handle
    resp = dce.request(req, checkError=False)
    return handle, resp['status']


def main():
    port = sys.argv[1]
    t = transport.DCERPCTransportFactory('ncacn_ip_tcp:127.0.0.1[%s]' % port)
    dce = impacket_privacy.connect(t)
    dce.bind(uuidtup_to_bin(REMOTE_DB_UUID))

    h, status = run(dce, 0, 'CREATE TABLE Peers (Id int NOT NULL, Name char(8) NULL)')
    print('handle-assigned %d' % (h != 0))
    print('create %d' % status)
    h, status = run(dce, h, "INSERT INTO Peers (Id, Name) VALUES (7, 'seven')\n"
                            "INSERT INTO Peers (Id, Name) VALUES (8, 'eight')")
    print('insert %d' % status)

    req = DoSERB()
    req['token'] = TOKEN
    req['handle'] = h
    req['text'] = 'SELECT Id, Name FROM Peers ORDER BY Id\x00'
    req['count'] = 2
    req['columns'] = [1, 2]
    req['types'] = [3, 11]
    req['lengths'] = [4, 9]
    resp = dce.request(req, checkError=False)
    print('doserb %d %d %d %d %d' % (resp['status'], resp['out1'], resp['out2'], resp['out3'], resp['out4']))

    req = SelectNextNRows()
    req['token'] = TOKEN
    req['handle'] = h
    req['capacity'] = 3 * 13
    req['wanted'] = 3
    resp = dce.request(req, checkError=False)
    block = b''.join(resp['block'])
    print('fetch %d %d %d' % (resp['status'], resp['delivered'], resp['capacity']))
    for i in range(resp['delivered']):
        row = block[i * 13:(i + 1) * 13]
        name = row[4:13].split(b'\x00')[0].decode().rstrip(' ')
        print('row %d %s' % (struct.unpack('<i', row[:4])[0], name))

    h, status = run(dce, h, 'SELECT Id FROM Missing')
    print('failed-positive %d' % (status > 0))
    req = GetErrorInformation()
    req['token'] = TOKEN
    req['handle'] = h
    req['size'] = 256
    resp = dce.request(req, checkError=False)
    text = b''.join(resp['text']).split(b'\x00')[0].decode()
    print('error-status %d' % resp['status'])
    print('error-number %d' % resp['number'])
    print('error-names-table %d' % ('Missing' in text))
    dce.disconnect()
    print('done')


if __name__ == '__main__':
    main()
