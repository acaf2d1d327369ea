# impacket's NDR encoding of the main interface's WriteText request (its
# parameters after the binding handle), for values given on the command
# line: token handle other object p4 tplen p6 p7 data-hex.  Prints the stub
# bytes in hex.
import sys

from impacket.dcerpc.v5.dtypes import LONG, STR, UCHAR, ULONG
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray


class ByteArray(NDRUniConformantArray):
    item = 'c'


class WriteText(NDRCALL):
    opnum = 176
    structure = (('token', ULONG), ('handle', ULONG), ('other', ULONG), ('object', STR), ('p4', LONG),
                 ('tplen', UCHAR), ('p6', LONG), ('p7', LONG), ('size', LONG), ('data', ByteArray))


def main():
    token, handle, other, obj, p4, tplen, p6, p7, data = sys.argv[1:10]
    req = WriteText()
    req['token'] = int(token)
    req['handle'] = int(handle)
    req['other'] = int(other)
    req['object'] = obj + '\x00'
    req['p4'] = int(p4)
    req['tplen'] = int(tplen)
    req['p6'] = int(p6)
    req['p7'] = int(p7)
    raw = bytes.fromhex(data)
    req['size'] = len(raw)
    req['data'] = [bytes([b]) for b in raw]
    print(req.getData().hex())


main()
