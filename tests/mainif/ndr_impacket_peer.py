# An independent NDR peer for the main interface: a small DCE/RPC server on
# loopback whose request and response stubs come from impacket's NDR classes
# (Debian's python3-impacket), which share nothing with our engine.  For each
# expected call it compares the stub our client sent with impacket's
# encoding of the same values and answers with a response that impacket
# encodes; the C++ side checks what our engine made of it.
#
# Output, one line per finding:
#   port N
#   case NAME opnum N match 0|1 bytes N gaps N
#   ours HEX / impacket HEX (after a mismatch)
#   done
# Alignment gaps carry no value in NDR: impacket fills them with marker bytes
# (0xab, 0xbf...), our engine with zeros, so a zero of ours against a marker
# of impacket's counts as a gap.  The values below contain no marker byte.
import os
import socket
import struct
import sys

from impacket.dcerpc.v5.dtypes import DOUBLE, LONG, NULL, SHORT, STR, UCHAR, ULONG, USHORT
from impacket.dcerpc.v5.ndr import NDRCALL, NDRPOINTER, NDRSTRUCT, NDRUniConformantArray, NDRUniFixedArray
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from described_interface import interface, interface_bytes  # noqa: E402

PAD_MARKERS = {0xab, 0xbf, 0xef, 0xcc, 0xca, 0xcb, 0xee, 0xbc, 0xbb}
NDR_SYNTAX = bytes.fromhex('045d888aeb1cc9119fe808002b104860') + struct.pack('<I', 2)
MGMT_UUID = bytes.fromhex('80bda8af8a7dc911bef408002b102989')
MAIN_UUID = interface_bytes('rpc/main_interface.idl')
MAIN_VERSION = tuple(int(n) for n in interface('rpc/main_interface.idl')[1].split('.'))
TOKEN = 0x01234567


def text(s, width):
    b = s.encode('latin-1')
    return b + b'\0' * (width - len(b))


def string(value, maximum=None):
    s = STR()
    s['Data'] = value + '\x00'
    if maximum is not None:
        s.fields['MaximumCount'] = maximum
    return s


# A fixed run of bytes inside a record (a text of fixed width, a gap):
# aligned to 1 like the characters it holds.
class Bytes(NDRUniFixedArray):
    item = 'c'


# Records, field by field, with their alignment gaps as byte fields.
class Timestamp(NDRSTRUCT):
    structure = (('year', SHORT), ('month', USHORT), ('day', USHORT), ('hour', USHORT), ('minute', USHORT),
                 ('second', USHORT), ('fraction', ULONG))


def timestamp(year, month, day, hour, minute, second, fraction):
    t = Timestamp()
    for k, v in zip(('year', 'month', 'day', 'hour', 'minute', 'second', 'fraction'),
                    (year, month, day, hour, minute, second, fraction)):
        t[k] = v
    return t


class RemovableDatabase(NDRSTRUCT):
    structure = (('Value0', LONG), ('Text4', Bytes), ('gap110', Bytes), ('Value112', LONG), ('Text116', Bytes),
                 ('gap222', Bytes), ('Value224', LONG), ('Text228', Bytes), ('gap289', Bytes), ('Value292', LONG))


def removable(value0, text4, value112, text116, value224, text228, value292):
    r = RemovableDatabase()
    r['Value0'], r['Text4'], r['gap110'] = value0, text(text4, 106), b'\0\0'
    r['Value112'], r['Text116'], r['gap222'] = value112, text(text116, 106), b'\0\0'
    r['Value224'], r['Text228'], r['gap289'], r['Value292'] = value224, text(text228, 61), b'\0' * 3, value292
    return r


class ClientInfoBlock(NDRSTRUCT):
    structure = (('RegistrationName', Bytes), ('gap101', Bytes), ('Token', LONG), ('ClientType', LONG),
                 ('Status', SHORT), ('gap114', Bytes), ('Registered', Timestamp), ('ComputerName', Bytes),
                 ('LoginName', Bytes), ('Text164', Bytes), ('gap205', Bytes), ('Value208', LONG))


def client_info(i):
    b = ClientInfoBlock()
    b['RegistrationName'], b['gap101'] = text('station-%c' % (ord('a') + i), 101), b'\0' * 3
    b['Token'], b['ClientType'], b['Status'], b['gap114'] = 0x10001 + i, 3, 2 + i, b'\0\0'
    b['Registered'] = timestamp(2026, 3, 14, 9 + i, 30, 5, 120)
    b['ComputerName'], b['LoginName'] = text('HOST-%d' % i, 16), text('jdoe', 16)
    b['Text164'], b['gap205'], b['Value208'] = text('ward %d' % (i + 4), 41), b'\0' * 3, 77 + i
    return b


class ClientInfoArray(NDRUniConformantArray):
    item = ClientInfoBlock


class ThreadInfo(NDRSTRUCT):
    structure = (('Value0', LONG), ('Value4', LONG), ('Value8', LONG), ('Started', Timestamp), ('Name', Bytes),
                 ('gap78', Bytes))


def thread_info(i):
    t = ThreadInfo()
    t['Value0'], t['Value4'], t['Value8'] = 1000 + i, i, -5 - i
    t['Started'] = timestamp(2026, 3, 14, 8 + i, 15, 9, 265)
    t['Name'], t['gap78'] = text('worker-%d' % (i + 1), 50), b'\0\0'
    return t


class ThreadInfoArray(NDRUniConformantArray):
    item = ThreadInfo


class UserBlock(NDRSTRUCT):
    structure = tuple(('Text%d' % k, Bytes) for k in range(8)) + (('Flag', UCHAR),)


def user_block(names, flag):
    u = UserBlock()
    for k in range(8):
        u['Text%d' % k] = text(names[k] if k < len(names) else '', 61)
    u['Flag'] = flag
    return u


class UserBlockArray(NDRUniConformantArray):
    item = UserBlock


class ULONGArray(NDRUniConformantArray):
    item = '<L'


class LONGArray(NDRUniConformantArray):
    item = '<l'


class EnvironmentRecord(NDRSTRUCT):
    structure = (('Value0', LONG), ('Computer', Bytes), ('gap35', Bytes), ('TotalMemory', DOUBLE),
                 ('FreeMemory', DOUBLE), ('TotalDisk', DOUBLE), ('FreeDisk', DOUBLE), ('Value72', LONG),
                 ('Value76', LONG), ('Value80', LONG), ('Value84', LONG), ('Text88', Bytes), ('gap217', Bytes),
                 ('Short218', SHORT), ('Short220', SHORT), ('Short222', SHORT), ('Byte224', UCHAR),
                 ('gap225', Bytes), ('RegistrationType', LONG), ('Text232', Bytes), ('Text258', Bytes),
                 ('gap319', Bytes), ('LocalTime', Timestamp), ('Text336', Bytes))


def environment():
    e = EnvironmentRecord()
    e['Value0'], e['Computer'], e['gap35'] = 0, text('WARD-PC-07', 31), b'\0' * 5
    e['TotalMemory'], e['FreeMemory'] = 8589934592.0, 2147483648.0
    e['TotalDisk'], e['FreeDisk'] = 512.0, 64.5
    e['Value72'], e['Value76'], e['Value80'], e['Value84'] = 1, 2, 3, 4
    e['Text88'], e['gap217'] = text('Quillet 9.5', 129), b'\0'
    e['Short218'], e['Short220'], e['Short222'], e['Byte224'], e['gap225'] = 5, 6, 7, 8, b'\0' * 3
    e['RegistrationType'], e['Text232'], e['Text258'], e['gap319'] = 1001, text('en', 26), text('framework', 61), b'\0'
    e['LocalTime'] = timestamp(2026, 3, 14, 10, 15, 9, 265)
    e['Text336'] = b'\0' * 10000
    return e


class PEnvironmentRecord(NDRPOINTER):
    referent = (('Data', EnvironmentRecord),)


# The calls, in the order the C++ side makes them.
def call(opnum, fields, **values):
    class Call(NDRCALL):
        structure = fields
    Call.opnum = opnum
    c = Call()
    for k, v in values.items():
        if isinstance(v, STR) or isinstance(v, NDRSTRUCT):
            c.fields[k] = v
        else:
            c[k] = v
    return c


def response(fields, **values):
    return call(0, fields, **values)


def cases():
    out = []
    out.append(('register-client', 1,
                call(1, (('p1', STR), ('p2', STR), ('p3', STR), ('p4', STR), ('p5', SHORT), ('p6', SHORT)),
                     p1=string(''), p2=string('station-ndr'), p3=string('HOST-7'), p4=string('jdoe'), p5=1001, p6=1),
                response((('p7', ULONG), ('ErrorCode', ULONG)), p7=TOKEN, ErrorCode=0)))
    out.append(('audit-log', 26,
                call(26, (('token', ULONG), ('p1', STR), ('p2', ULONG), ('p3', UCHAR), ('p4', STR), ('p5', STR),
                          ('p6', STR), ('p7', STR), ('p8', STR), ('p9', STR), ('p10', ULONG)),
                     token=TOKEN, p1=string('jdoe'), p2=300001, p3=2, p4=string('Morning list'), p5=string('Report'),
                     p6=string(''), p7=string('x'), p8=string('yz'), p9=string('end'), p10=9),
                response((('ErrorCode', ULONG),), ErrorCode=0)))
    out.append(('server-name', 89,
                call(89, (('token', ULONG), ('p1', STR)), token=TOKEN, p1=string('0123456789', 1024)),
                response((('p1', STR), ('ErrorCode', ULONG)), p1=string('ZAV-NDR-SERVER-2'), ErrorCode=0)))
    out.append(('removable-database', 99,
                call(99, (('token', ULONG), ('p1', RemovableDatabase)), token=TOKEN,
                     p1=removable(0, 'archive-2025', 5, 'D:\\archive', 6, 'note', 7)),
                response((('p1', RemovableDatabase), ('ErrorCode', ULONG)),
                         p1=removable(1, 'archive-2025', 5, 'D:\\archive', 6, 'loaded', 296), ErrorCode=0)))
    out.append(('features', 153,
                call(153, (('token', ULONG), ('p1', ULONG), ('p2', ULONGArray)), token=TOKEN, p1=3, p2=[7, 8, 49]),
                response((('p3', LONGArray), ('ErrorCode', ULONG)), p3=[1, 0, 1], ErrorCode=0)))
    out.append(('client-list', 7,
                call(7, (('token', ULONG), ('p1', USHORT), ('p2', ULONG)), token=TOKEN, p1=4, p2=2),
                response((('p3', ClientInfoArray), ('p4', ULONG), ('ErrorCode', ULONG)),
                         p3=[client_info(0), client_info(1)], p4=2, ErrorCode=0)))
    out.append(('thread-list', 42,
                call(42, (('token', ULONG), ('p2', ULONG), ('p3', ULONG)), token=TOKEN, p2=2, p3=0),
                response((('p1', ThreadInfoArray), ('p3', ULONG), ('ErrorCode', ULONG)),
                         p1=[thread_info(0), thread_info(1)], p3=2, ErrorCode=0)))
    out.append(('sync-users', 141,
                call(141, (('token', ULONG), ('p1', UserBlockArray), ('p2', ULONG)), token=TOKEN,
                     p1=[user_block(['jdoe', 'Jane', 'Doe'], 1), user_block(['asmith'], 0)], p2=2),
                response((('ErrorCode', ULONG),), ErrorCode=2)))
    env = call(184, (('token', ULONG), ('p1', PEnvironmentRecord)), token=TOKEN)
    pointer = env.fields['p1']
    pointer.fields['ReferentID'] = 0x00020004  # any non-zero id is as good; ours is this one
    pointer.fields['Data'] = environment()
    out.append(('environment', 184, env, response((('ErrorCode', ULONG),), ErrorCode=1)))
    out.append(('environment-null', 184,
                call(184, (('token', ULONG), ('p1', PEnvironmentRecord)), token=TOKEN, p1=NULL),
                response((('ErrorCode', ULONG),), ErrorCode=0)))
    return out


def same_with_gaps(ours, theirs):
    if len(ours) != len(theirs):
        return False, 0
    gaps = 0
    for a, b in zip(ours, theirs):
        if a == b:
            continue
        if a == 0 and b in PAD_MARKERS:
            gaps += 1
            continue
        return False, gaps
    return True, gaps


def read_exact(sock, n):
    data = b''
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_pdu(sock):
    header = read_exact(sock, 16)
    if header is None:
        return None
    length = struct.unpack_from('<H', header, 8)[0]
    body = read_exact(sock, length - 16)
    if body is None:
        return None
    return header, body


def pdu(ptype, flags, call_id, body):
    return struct.pack('<BBBB4sHHI', 5, 0, ptype, flags, b'\x10\0\0\0', 16 + len(body), 0, call_id) + body


def bind_ack(ptype, call_id, body, port, contexts):
    max_xmit, max_recv = struct.unpack_from('<HH', body, 0)
    count = body[8]
    pos, results = 12, b''
    for _ in range(count):
        contexts[struct.unpack_from('<H', body, pos)[0]] = body[pos + 4:pos + 20]
        n_transfer = body[pos + 2]
        offered = [body[pos + 24 + 20 * k: pos + 44 + 20 * k] for k in range(n_transfer)]
        pos += 24 + 20 * n_transfer
        if NDR_SYNTAX in offered:
            results += struct.pack('<HH', 0, 0) + NDR_SYNTAX
        else:
            results += struct.pack('<HH', 2, 2) + b'\0' * 20
    address = (str(port) + '\0').encode() if ptype == 12 else b''
    ack = struct.pack('<HHI', min(max_xmit, 5840), min(max_recv, 5840), 0x5A17) + struct.pack('<H', len(address))
    ack += address
    ack += b'\0' * ((4 - (16 + len(ack)) % 4) % 4)
    ack += struct.pack('<B3x', count) + results
    return pdu(ptype, 3, call_id, ack)


# The management interface's answers, for the binding's own questions:
# inq_if_ids lists the main interface; the others answer zeros.
def management(opnum):
    if opnum != 0:
        return b'\0' * 8
    return (struct.pack('<IIII', 0x00020000, 1, 1, 0x00020004) + MAIN_UUID + struct.pack('<HH', *MAIN_VERSION) +
            struct.pack('<I', 0))


def serve(conn, port, expected, state):
    stub = b''
    contexts = {}
    while True:
        got = read_pdu(conn)
        if got is None:
            return
        header, body = got
        ptype, flags, call_id = header[2], header[3], struct.unpack_from('<I', header, 12)[0]
        if ptype in (11, 14):  # bind, alter_context
            conn.sendall(bind_ack(12 if ptype == 11 else 15, call_id, body, port, contexts))
            continue
        if ptype != 0:
            continue
        ctx, opnum = struct.unpack_from('<HH', body, 4)
        start = 24 if flags & 0x80 else 8
        stub += body[start:]
        if not flags & 0x02:
            continue
        ours, stub = stub, b''
        if contexts.get(ctx) == MGMT_UUID:
            answer = management(opnum)
        elif state['next'] < len(expected):
            name, want_opnum, request, reply = expected[state['next']]
            state['next'] += 1
            theirs = request.getData()
            match, gaps = same_with_gaps(ours, theirs)
            match = match and opnum == want_opnum
            print('case %s opnum %d match %d bytes %d gaps %d' % (name, opnum, int(match), len(ours), gaps))
            if not match:
                print('ours %s' % ours.hex())
                print('impacket %s' % theirs.hex())
            answer = reply.getData()
        else:
            print('unexpected opnum %d' % opnum)
            answer = struct.pack('<I', 0)
        sys.stdout.flush()
        room = 5840 - 24
        pieces = [answer[i:i + room] for i in range(0, len(answer), room)] or [b'']
        for k, piece in enumerate(pieces):
            f = (0x01 if k == 0 else 0) | (0x02 if k == len(pieces) - 1 else 0)
            conn.sendall(pdu(2, f, call_id, struct.pack('<IHBB', len(answer), ctx, 0, 0) + piece))


def main():
    expected = cases()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(4)
    listener.settimeout(60)
    port = listener.getsockname()[1]
    print('port %d' % port)
    sys.stdout.flush()
    state = {'next': 0}
    while state['next'] < len(expected):
        conn, _ = listener.accept()
        conn.settimeout(60)
        with conn:
            serve(conn, port, expected, state)
    print('done')
    sys.stdout.flush()


if __name__ == '__main__':
    main()
