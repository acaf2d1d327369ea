#!/usr/bin/env python3
"""Turns an RPC interface description into the C++ that the client and the
test server build from it.

A description is a text file, one statement a line, fields separated by
tabs; '#' starts a comment line of the description itself, '//' a comment
that is copied above the next procedure's declaration.  Statements:

    opnums   ENUM  COUNTNAME  COUNT     the enum of procedure numbers and the
                                         number of procedures
    status   NAME  VALUE                 a protocol status the interface answers
    include  HEADER                      a header the records come from
    client   CLASS                       the client class whose methods the
                                         procedures are
    call     CALL                        how a one-line method calls its
                                         procedure, up to the number
                                         (default "Call(")
    opprefix PREFIX                      the enumerators' prefix (default kOp)
    export   MACRO                       the macro each method is declared with
    rows     main | service              the row type: the main interface's
                                         (with delivery) or a service's
    token    first | none                whether parameter 0 of a procedure is
                                         the connection's token (default first;
                                         before the procedures)
    family   NAME  FLAGS  PREFIX         the procedures below belong to NAME:
                                         FLAGS are the ZavDeliveryFlags every
                                         one of them holds (0 for none), PREFIX
                                         is their tunnel names' prefix
    OPNUM  NAME  PARAMS  OPTIONS         one procedure
    interface  SYMBOL  UUID  MAJOR.MINOR  [NAME]
                                         the interface's record SYMBOL
                                         (an NdrInterface named NAME, default
                                         SYMBOL, which ends in "Interface")
    endpoint   PROTOCOL  ENDPOINT        a well-known endpoint of the
                                         interface, in SYMBOL's "Interface"
                                         turned "Endpoints" (after interface)
    clienttype TYPE  TABLE               the service table TABLE, whose tunnel
                                         selector is CLIENT_TYPE_TYPE of
                                         CClientRpcConnection (none: -1;
                                         after interface and rows service)
    methods  FILE  NAME...               hand-written methods of the client
                                         for procedures NAME... that the
                                         description FILE (beside this one)
                                         carries
    use  FILE  COLUMN  [notunnel]        the procedures of a family file
                                         (FILE beside this description) with
                                         the numbers of its column COLUMN;
                                         notunnel: none of them tunnelled

A family file holds the procedures that more than one interface carries:
'numbers COLUMN...' names its number columns, 'client CLASS' the class whose
methods they are (an including description of another client declares none
of them), then family statements, comments and rows whose OPNUM is one
number per column, joined by '/' (and so may NAME be, one name per column);
a number '-' says the interface of that column does not carry the
procedure: an includer of the file's client declares its method alone, to
be written by hand.

PARAMS is '-' or a comma-separated list of the method's parameters in
order, each ending in its NAME (the method's, the typed view's); a size
names the parameter that gives it, size_is(NAME):
    DIR TYPE NAME            a scalar: DIR in | out | inout; TYPE one of
                             LONG DWORD int uint short ushort uchar char
                             uint64, and ulong (unsigned long) in a hand
                             method only
    DIR unique TYPE NAME     an out or inout scalar that may be null
    in [unique] text NAME    an in text ([string] char*; unique: may be null)
    inout text(CAPACITY) NAME  a text answered into the caller's buffer
    out text[size_is(N)] NAME  a text of N bytes answered
    out text[K] NAME         a text in a buffer of exactly K characters
    DIR [unique] [mutable] T align(A) [size(CONST)] NAME
                             a record: sizeof(T) bytes (CONST where T has no
                             definition), aligned to A; unique: may be null;
                             mutable: an in record the method takes by a
                             non-const pointer
    DIR [mutable] T[size_is(N)] [align(A)] NAME
                             N elements of T (a scalar or a record)
    DIR T[K] NAME            exactly K elements of scalar T (a record)

OPTIONS, space-separated (a parameter named by its NAME):
    notoken         parameter 0 is not the connection's token
    notunnel        the tunnel does not offer the procedure
    nomethod        no client method
    hand            the client method has a hand-written body
    unanswered      the test server answers the interface's not-implemented
                    fault on purpose
    op(NAME)        the enumerator is kOpNAME (default: kOp and the name)
    method(NAME)    the client method's name (default: the procedure's)
    also(NAME, P T)  a second, hand-written method of the same call whose
                    parameter P is of C++ type T
    tunnel(A, B, ...)  the tunnel's order of the parameters where it is
                    not the NDR order
    Counted(C, R[, FLAGS])  C answers a number of elements, R (a parameter,
                    or a number for a fixed room) is the caller's room for them

A malformed statement is refused with its file and line.
"""
import argparse
import copy
import os
import re
import sys

from generated_file import write_if_changed as write

SCALARS = {
    'LONG': ('LONG', 'NDR_U32', 4),
    'DWORD': ('DWORD', 'NDR_U32', 4),
    'int': ('int', 'NDR_U32', 4),
    'uint': ('unsigned int', 'NDR_U32', 4),
    'short': ('short', 'NDR_U16', 2),
    'ushort': ('unsigned short', 'NDR_U16', 2),
    'uchar': ('unsigned char', 'NDR_U8', 1),
    'char': ('char', 'NDR_U8', 1),
    'uint64': ('uint64_t', 'NDR_U64', 8),
    # Wider in the method than on the wire: only a hand-written body may
    # take it, and converts.
    'ulong': ('unsigned long', 'NDR_U32', 4),
}
DIRS = {'in': 'NDR_IN', 'out': 'NDR_OUT', 'inout': 'NDR_IN_OUT'}
DELIVERY_FLAGS = ['kZeroOutsOnFailure', 'kZeroArraysOnFailure', 'kZeroCountOnFailure', 'kGrowingList',
                  'kCountAboveRoomIsBroken', 'kEmptyArrayMayBeAbsent']
IDENT = re.compile(r'[A-Za-z_]\w*$')


class DescriptionError(Exception):
    pass


class Param:
    def __init__(self):
        self.dir = 'in'
        self.form = 'scalar'  # scalar, text, textanswer, textout, record, array, fixed
        self.type = None      # description type token
        self.unique = False
        self.mutable = False
        self.align = None
        self.size = None      # record size constant where no sizeof
        self.name = None      # the parameter's name (method, typed view)
        self.countRef = None  # the size_is() name of an array or text out, as written
        self.count = None     # that parameter's 1-based method number
        self.fixed = None     # K of a fixed array
        self.capacity = None  # text answer capacity


class Procedure:
    def __init__(self, line):
        self.line = line
        self.comments = []
        self.params = []
        self.token = True
        self.tunnel = True
        self.method = True
        self.hand = False
        self.unanswered = False
        self.op = None
        self.methodName = None
        self.also = None
        self.order = None
        self.counted = None
        self.family = None


class Description:
    def __init__(self):
        self.path = ''
        self.opnumEnum = None
        self.countName = None
        self.count = None
        self.statuses = []
        self.includes = []
        self.client = None
        self.opPrefix = 'kOp'
        self.call = 'Call('
        self.rowType = 'zav_main_rows::Row'
        self.delivery = True
        self.token = True
        self.export = ''
        self.families = {}
        self.procedures = []
        self.interface = None   # (symbol, uuid, major, minor, name)
        self.endpoints = []     # (protocol, endpoint)
        self.clientType = None  # (selector expression, table symbol)
        self.methodsOnly = []   # methods of procedures of another interface


# Words a parameter may not be named: the description's own and C++'s.
RESERVED_NAMES = {'in', 'out', 'inout', 'unique', 'mutable', 'text',
                  'auto', 'bool', 'break', 'case', 'catch', 'char', 'class', 'const', 'continue', 'default',
                  'delete', 'do', 'double', 'else', 'enum', 'explicit', 'extern', 'false', 'float', 'for',
                  'friend', 'goto', 'if', 'inline', 'int', 'long', 'namespace', 'new', 'operator', 'private',
                  'protected', 'public', 'register', 'return', 'short', 'signed', 'sizeof', 'static',
                  'struct', 'switch', 'template', 'this', 'throw', 'true', 'try', 'typedef', 'typename',
                  'union', 'unsigned', 'using', 'virtual', 'void', 'volatile', 'while', 'kOpnum', 'kName'}


def parse_row(proc, f, where, delivery):
    """A procedure row's parameters and options, checked together."""
    if f[2].strip() != '-':
        proc.params = [parse_nullable_scalar(p.strip(), where) or parse_param(p.strip(), where)
                       for p in f[2].split(',')]
        resolve_names(proc, where)
    parse_options(proc, f[3] if len(f) == 4 else '', where)
    check_procedure(proc, where, delivery)


def parse_param(text, where):
    p = Param()
    words = text.split()
    if not words or words[0] not in DIRS:
        raise DescriptionError(f'{where}: parameter "{text}" does not start with in, out or inout')
    p.dir = words[0]
    rest = words[1:]
    while rest and rest[0] in ('unique', 'mutable'):
        setattr(p, rest[0], True)
        rest = rest[1:]
    if not rest:
        raise DescriptionError(f'{where}: parameter "{text}" has no type')
    body = ' '.join(rest)
    m = re.fullmatch(r'(\w+)(?:\((\w+)\))?(?:\[(\w+|size_is\(\w+\))\])?((?:\s+\w+\(\w+\))*)(?:\s+(\w+))?',
                     body)
    if not m:
        raise DescriptionError(f'{where}: parameter "{text}" is not understood')
    p.type, paren, bracket, mods, p.name = m.group(1), m.group(2), m.group(3), m.group(4), m.group(5)
    if p.name is None:
        raise DescriptionError(f'{where}: parameter "{text}" has no name')
    if not IDENT.match(p.name) or p.name in RESERVED_NAMES or p.name in SCALARS or re.fullmatch(r'p\d+', p.name):
        raise DescriptionError(f'{where}: parameter "{text}": "{p.name}" cannot name a parameter')
    if bracket is not None and bracket.startswith('size_is('):
        bracket = bracket[len('size_is('):-1]
        if bracket.isdigit():
            raise DescriptionError(f'{where}: parameter "{text}": size_is() names a parameter')
    for mod in re.findall(r'(\w+)\((\w+)\)', mods):
        if mod[0] == 'align' and mod[1].isdigit() and int(mod[1]) in (1, 2, 4, 8):
            p.align = int(mod[1])
        elif mod[0] == 'size' and IDENT.match(mod[1]):
            p.size = mod[1]
        else:
            raise DescriptionError(f'{where}: parameter "{text}": unknown modifier {mod[0]}({mod[1]})')
    if p.type == 'text':
        if p.mutable or p.align or p.size or (p.unique and (paren is not None or bracket is not None)):
            raise DescriptionError(f'{where}: parameter "{text}": a text takes no modifier but unique (in)')
        if paren is not None:
            if p.dir != 'inout' or bracket is not None or not IDENT.match(paren):
                raise DescriptionError(f'{where}: parameter "{text}": only inout text takes a capacity')
            p.form, p.capacity = 'textanswer', paren
        elif bracket is not None:
            if p.dir != 'out':
                raise DescriptionError(f'{where}: parameter "{text}": only out text takes a size')
            if bracket.isdigit():
                p.form, p.fixed = 'fixedtext', int(bracket)
            else:
                p.form, p.countRef = 'textout', bracket
        else:
            if p.dir != 'in':
                raise DescriptionError(f'{where}: parameter "{text}": an {p.dir} text needs a capacity or size')
            p.form = 'text'
        return p
    if paren is not None:
        raise DescriptionError(f'{where}: parameter "{text}" is not understood')
    if bracket is not None:
        if p.size:
            raise DescriptionError(f'{where}: parameter "{text}": an array takes no size()')
        if bracket.isdigit():
            if p.type not in SCALARS:
                raise DescriptionError(f'{where}: parameter "{text}": a fixed array holds scalars')
            p.form, p.fixed = 'fixed', int(bracket)
        else:
            p.form, p.countRef = 'array', bracket
            if p.type not in SCALARS and p.align is None:
                raise DescriptionError(f'{where}: parameter "{text}": an array of records needs align()')
        return p
    if p.type in SCALARS:
        if p.unique or p.mutable or p.align or p.size:
            raise DescriptionError(f'{where}: parameter "{text}": a scalar takes no modifier')
        return p
    if not IDENT.match(p.type):
        raise DescriptionError(f'{where}: parameter "{text}": bad type name')
    if p.align is None:
        raise DescriptionError(f'{where}: parameter "{text}": a record needs align()')
    p.form = 'record'
    return p


def parse_pn(text, where, params=None):
    """The 1-based number of the parameter that `text` names."""
    text = text.strip()
    for i, p in enumerate(params or [], 1):
        if p.name == text:
            return i
    raise DescriptionError(f'{where}: "{text}" does not name a parameter')


def resolve_names(proc, where):
    """Each parameter's name is its own; a size names another parameter."""
    seen = {}
    for i, p in enumerate(proc.params, 1):
        if p.name in seen:
            raise DescriptionError(f'{where}: parameter {p.name} is named twice (parameters {seen[p.name]} and {i})')
        seen[p.name] = i
    for p in proc.params:
        if p.countRef is not None:
            p.count = parse_pn(p.countRef, where, proc.params)


def split_options(text):
    """Options are words; parenthesised arguments may hold commas and spaces."""
    out, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == ' ' and depth == 0:
            if cur:
                out.append(cur)
            cur = ''
        else:
            cur += ch
    if depth != 0:
        return None
    if cur:
        out.append(cur)
    return out


def parse_options(proc, text, where):
    opts = split_options(text)
    if opts is None:
        raise DescriptionError(f'{where}: unbalanced parentheses in the options')
    for o in opts:
        m = re.fullmatch(r'(\w+)(?:\((.*)\))?', o)
        if not m:
            raise DescriptionError(f'{where}: option "{o}" is not understood')
        key, arg = m.group(1), m.group(2)
        flags = {'notoken': 'token', 'notunnel': 'tunnel', 'nomethod': 'method'}
        if key in flags and arg is None:
            setattr(proc, flags[key], False)
        elif key in ('hand', 'unanswered') and arg is None:
            setattr(proc, key, True)
        elif key in ('op', 'method') and arg and IDENT.match(arg):
            setattr(proc, 'op' if key == 'op' else 'methodName', arg)
        elif key == 'also' and arg:
            mm = re.fullmatch(r'(\w+),\s*(\w+)\s+(.+)', arg)
            if not mm:
                raise DescriptionError(f'{where}: also() takes a name, a parameter and its type')
            proc.also = (mm.group(1), parse_pn(mm.group(2), where, proc.params), mm.group(3).strip())
        elif key == 'tunnel' and arg:
            proc.order = [parse_pn(a, where, proc.params) for a in arg.split(',')]
        elif key == 'Counted' and arg:
            parts = [a.strip() for a in arg.split(',')]
            if len(parts) not in (2, 3):
                raise DescriptionError(f'{where}: Counted() takes a count, a room and flags')
            count = parse_pn(parts[0], where, proc.params)
            room = int(parts[1]) if parts[1].isdigit() else parse_pn(parts[1], where, proc.params)
            room_is_param = not parts[1].isdigit()
            fl = parse_flags(parts[2], where) if len(parts) == 3 else []
            proc.counted = (count, room, room_is_param, fl)
        else:
            raise DescriptionError(f'{where}: unknown option "{o}"')


def parse_flags(text, where):
    if text == '0':
        return []
    fl = text.split('|')
    for f in fl:
        if f not in DELIVERY_FLAGS:
            raise DescriptionError(f'{where}: unknown delivery flag "{f}"')
    return fl


def param_name(proc, n):
    return proc.params[n - 1].name if 1 <= n <= len(proc.params) else f'p{n}'


def check_procedure(proc, where, delivery=True):
    n = len(proc.params)
    for i, p in enumerate(proc.params, 1):
        if p.count is not None:
            if p.count > n or p.count == i:
                raise DescriptionError(f'{where}: {p.name} counts by {p.countRef}, which is not another parameter')
            c = proc.params[p.count - 1]
            if c.form != 'scalar':
                raise DescriptionError(f'{where}: {p.name} counts by {p.countRef}, which is not a scalar')
    if proc.order is not None:
        if sorted(proc.order) != list(range(1, n + 1)):
            raise DescriptionError(f'{where}: tunnel() must name every parameter once')
        if proc.order == list(range(1, n + 1)):
            raise DescriptionError(f'{where}: tunnel() states the NDR order; leave it out')
    if proc.counted:
        count, room, room_is_param, _ = proc.counted
        if count > n or proc.params[count - 1].form != 'scalar' or proc.params[count - 1].dir == 'in':
            raise DescriptionError(f'{where}: Counted() count {param_name(proc, count)} is not an out scalar')
        if room_is_param and (room > n or proc.params[room - 1].form != 'scalar'):
            raise DescriptionError(f'{where}: Counted() room {param_name(proc, room)} is not a scalar')
    if proc.also and (proc.also[1] > n):
        raise DescriptionError(f'{where}: also() names p{proc.also[1]}, which does not exist')
    if proc.token and any(p.name == 'token' for p in proc.params):
        raise DescriptionError(f'{where}: a procedure that takes the token has no parameter of its own named token')
    if proc.hand and not proc.method:
        raise DescriptionError(f'{where}: hand and nomethod together')
    if not proc.hand and any(p.type == 'ulong' for p in proc.params):
        raise DescriptionError(f'{where}: an unsigned long is wider than the wire\'s: only a hand method takes it')
    if proc.tunnel and any(p.form == 'fixedtext' for p in proc.params):
        raise DescriptionError(f'{where}: the tunnel carries no text of a fixed size (notunnel)')
    if proc.counted and not delivery:
        raise DescriptionError(f'{where}: Counted() needs the main rows (rows main)')


def parse(path, text=None):
    d = Description()
    d.path = path
    if text is None:
        with open(path, encoding='utf-8') as f:
            text = f.read()
    comments = []
    family = None
    seen_ops, seen_names, seen_procs, seen_methods, family_lines = {}, {}, {}, {}, {}
    for source, lineno, raw in expand_uses(path, text):
        where = f'{source}:{lineno}'
        line = raw.rstrip()
        s = line.strip()
        if not s:
            if comments and comments[-1] != '':
                comments.append('')
            continue
        if s.startswith('#'):
            continue
        if s.startswith('//'):
            comments.append(s)
            continue
        f = line.split('\t')
        key = f[0]
        if key == 'opnums':
            if len(f) != 4 or not IDENT.match(f[1]) or not IDENT.match(f[2]) or not f[3].isdigit():
                raise DescriptionError(f'{where}: opnums takes ENUM, COUNTNAME and COUNT')
            d.opnumEnum, d.countName, d.count = f[1], f[2], int(f[3])
        elif key == 'status':
            if len(f) != 3 or not IDENT.match(f[1]) or not re.fullmatch(r'-?\d+', f[2]):
                raise DescriptionError(f'{where}: status takes NAME and VALUE')
            d.statuses.append((f[1], int(f[2])))
        elif key == 'include':
            if len(f) != 2 or not re.fullmatch(r'[\w/.]+\.h', f[1]):
                raise DescriptionError(f'{where}: include takes a header')
            d.includes.append(f[1])
        elif key == 'client':
            if len(f) != 2 or not IDENT.match(f[1]):
                raise DescriptionError(f'{where}: client takes a class name')
            d.client = f[1]
        elif key == 'export':
            if len(f) != 2 or not IDENT.match(f[1]):
                raise DescriptionError(f'{where}: export takes the macro each method is declared with')
            d.export = f[1] + ' '
        elif key == 'opprefix':
            if len(f) != 2 or not IDENT.match(f[1]):
                raise DescriptionError(f'{where}: opprefix takes a prefix')
            d.opPrefix = f[1]
        elif key == 'call':
            if len(f) != 2 or not re.fullmatch(r'[\w:]+\((?:[*\w]+,\s*)*[*\w]+,|[\w:]+\(', f[1]):
                raise DescriptionError(f'{where}: call takes the call up to the procedure number, "F(a, b,"')
            d.call = f[1] + (' ' if f[1].endswith(',') else '')
        elif key == 'rows':
            if len(f) != 2 or f[1] not in ('main', 'service'):
                raise DescriptionError(f'{where}: rows is main or service')
            d.rowType = 'zav_main_rows::Row' if f[1] == 'main' else 'ZavServiceProcedure'
            d.delivery = f[1] == 'main'
        elif key == 'token':
            if len(f) != 2 or f[1] not in ('first', 'none'):
                raise DescriptionError(f'{where}: token is first or none')
            d.token = f[1] == 'first'
        elif key == 'family':
            if len(f) != 4 or not IDENT.match(f[1]) or not re.fullmatch(r'\w+|-', f[3]):
                raise DescriptionError(f'{where}: family takes NAME, FLAGS and PREFIX (- for none)')
            family = f[1]
            stated = (parse_flags(f[2], where), '' if f[3] == '-' else f[3])
            if family in d.families and d.families[family] != stated:
                raise DescriptionError(f'{where}: family {family} is restated with other flags or prefix '
                                       f'than on line {family_lines[family]}')
            family_lines.setdefault(family, lineno)
            d.families[family] = stated
        elif key in IDENTITY_STATEMENTS:
            parse_identity(d, f, where)
        elif key == 'methods':
            d.methodsOnly += methods_of(path, f, where)
        elif key == '-':
            d.methodsOnly.append(parse_method_only(d, f, where, lineno, family))
            d.methodsOnly[-1].comments, comments = comments, []
        elif key.isdigit():
            if d.count is None:
                raise DescriptionError(f'{where}: a procedure before the opnums statement')
            if family is None:
                raise DescriptionError(f'{where}: a procedure before any family statement')
            if len(f) not in (3, 4):
                raise DescriptionError(f'{where}: a procedure takes OPNUM, NAME, PARAMS and OPTIONS, '
                                       f'not {len(f)} fields')
            proc = Procedure(lineno)
            proc.where = where
            proc.token = d.token
            proc.opnum, proc.name = int(key), f[1]
            if not IDENT.match(proc.name):
                raise DescriptionError(f'{where}: "{proc.name}" is not a name')
            if proc.opnum >= d.count:
                raise DescriptionError(f'{where}: procedure number {proc.opnum} is not below {d.count}')
            if proc.opnum in seen_ops:
                raise DescriptionError(f'{where}: procedure number {proc.opnum} is already on line '
                                       f'{seen_ops[proc.opnum]}')
            seen_ops[proc.opnum] = lineno
            parse_row(proc, f, where, d.delivery)
            op = d.opPrefix + (proc.op or proc.name)
            if op in seen_names:
                raise DescriptionError(f'{where}: {op} is already on line {seen_names[op]}')
            seen_names[op] = lineno
            if proc.name in seen_procs:
                raise DescriptionError(f'{where}: procedure {proc.name} is already on line {seen_procs[proc.name]}')
            seen_procs[proc.name] = lineno
            if proc.method:
                for m in [proc.methodName or proc.name] + ([proc.also[0]] if proc.also else []):
                    if m in seen_methods:
                        raise DescriptionError(f'{where}: method {m} is already declared on line '
                                               f'{seen_methods[m]}')
                    seen_methods[m] = lineno
            proc.family = family
            proc.comments = comments
            comments = []
            d.procedures.append(proc)
        else:
            raise DescriptionError(f'{where}: unknown statement "{key}"')
    if d.count is None:
        raise DescriptionError(f'{path}: no opnums statement')
    return d


IDENTITY_STATEMENTS = ('interface', 'endpoint', 'clienttype')
UUID = re.compile(r'([0-9a-f]{8})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{12})$')


def parse_identity(d, f, where):
    """The interface's record, its well-known endpoints and its service table."""
    key = f[0]
    if key == 'interface':
        if len(f) not in (4, 5) or not IDENT.match(f[1]) or not f[1].endswith('Interface'):
            raise DescriptionError(f'{where}: interface takes SYMBOL (ending in Interface), UUID, MAJOR.MINOR '
                                   f'and optionally a NAME')
        if d.interface:
            raise DescriptionError(f'{where}: a second interface statement')
        if not UUID.match(f[2]):
            raise DescriptionError(f'{where}: "{f[2]}" is not a UUID in lower-case hex (8-4-4-4-12)')
        version = re.fullmatch(r'(\d{1,5})\.(\d{1,5})', f[3])
        if not version or int(version.group(1)) > 65535 or int(version.group(2)) > 65535:
            raise DescriptionError(f'{where}: "{f[3]}" is not a version MAJOR.MINOR of 16-bit numbers')
        if len(f) == 5 and not IDENT.match(f[4]):
            raise DescriptionError(f'{where}: "{f[4]}" is not a name')
        d.interface = (f[1], f[2], int(version.group(1)), int(version.group(2)), f[4] if len(f) == 5 else f[1])
    elif not d.interface:
        raise DescriptionError(f'{where}: {key} before the interface statement')
    elif key == 'endpoint':
        if len(f) != 3 or not re.fullmatch(r'ncacn_\w+', f[1]) or not re.fullmatch(r'[\w\\.]{1,50}', f[2]):
            raise DescriptionError(f'{where}: endpoint takes a PROTOCOL (ncacn_...) and an ENDPOINT of at most '
                                   f'50 characters')
        if any(e[0] == f[1] for e in d.endpoints):
            raise DescriptionError(f'{where}: a second endpoint of {f[1]}')
        d.endpoints.append((f[1], f[2]))
    elif key == 'clienttype':
        if len(f) != 3 or not re.fullmatch(r'[A-Z][A-Z0-9_]*|none', f[1]) or not IDENT.match(f[2]):
            raise DescriptionError(f'{where}: clienttype takes a TYPE (as in CLIENT_TYPE_TYPE, or none) and the '
                                   f'TABLE')
        if d.clientType:
            raise DescriptionError(f'{where}: a second clienttype statement')
        if d.delivery:
            raise DescriptionError(f'{where}: clienttype needs the service rows (rows service before it)')
        selector = '-1' if f[1] == 'none' else f'CClientRpcConnection::CLIENT_TYPE_{f[1]}'
        d.clientType = (selector, f[2])


def parse_method_only(d, f, where, lineno, family):
    """A family file's procedure that the including interface does not
    carry: only its method, written by hand (it calls another interface)."""
    if family is None or len(f) not in (3, 4) or not IDENT.match(f[1]):
        raise DescriptionError(f'{where}: a procedure takes OPNUM, NAME, PARAMS and OPTIONS')
    proc = Procedure(lineno)
    proc.where = where
    proc.token = d.token
    proc.opnum, proc.name, proc.family = None, f[1], family
    parse_row(proc, f, where, d.delivery)
    if not proc.hand:
        raise DescriptionError(f'{where}: {proc.name} is on no procedure of this interface: its method is hand')
    return proc


def methods_of(path, f, where):
    """The hand-written methods, of this description's client, of procedures
    that the description beside it names carries (`methods FILE NAME...`)."""
    if len(f) != 3 or not re.fullmatch(r'\w+\.idl', f[1]) or not all(IDENT.match(n) for n in f[2].split()):
        raise DescriptionError(f'{where}: methods takes a description (name.idl beside this one) and the names '
                               f'of its procedures')
    other_path = os.path.join(os.path.dirname(path), f[1])
    if os.path.abspath(other_path) == os.path.abspath(path):
        raise DescriptionError(f'{where}: methods names this description itself')
    try:
        with open(other_path, encoding='utf-8') as fh:
            other = parse(other_path, fh.read())
    except OSError as e:
        raise DescriptionError(f'{where}: {other_path} cannot be read ({e.strerror})')
    found = {p.name: p for p in other.procedures}
    methods = []
    for name in f[2].split():
        if name not in found:
            raise DescriptionError(f'{where}: {other_path} describes no procedure {name}')
        proc = copy.copy(found[name])
        proc.method, proc.hand, proc.also = True, True, None
        methods.append(proc)
    return methods


def with_methods_only(d):
    """The description with the methods of its procedures and those of its
    method-only entries, for the client declarations and definitions."""
    view = copy.copy(d)
    view.procedures = d.procedures + d.methodsOnly
    return view


def parse_nullable_scalar(text, where):
    """An out or inout scalar that may be null ('inout unique DWORD NAME'),
    or None for any other parameter."""
    words = text.split()
    if len(words) not in (3, 4) or words[0] not in ('out', 'inout') or words[1] != 'unique' or words[2] not in SCALARS:
        return None
    p = Param()
    p.dir, p.type, p.unique = words[0], words[2], True
    if len(words) == 3:
        raise DescriptionError(f'{where}: parameter "{text}" has no name')
    p.name = words[3]
    if not IDENT.match(p.name) or p.name in RESERVED_NAMES or p.name in SCALARS or re.fullmatch(r'p\d+', p.name):
        raise DescriptionError(f'{where}: parameter "{text}": "{p.name}" cannot name a parameter')
    return p


class FamilyFile:
    """A family file read for one including description."""

    def __init__(self, path, where):
        self.path = path
        self.columns = None
        self.client = None
        self.lines = []  # (lineno, fields or raw line)
        try:
            with open(path, encoding='utf-8') as f:
                text = f.read()
        except OSError as e:
            raise DescriptionError(f'{where}: {path} cannot be read ({e.strerror})')
        for lineno, raw in enumerate(text.split('\n'), 1):
            s = raw.strip()
            at = f'{path}:{lineno}'
            if not s or s.startswith('#') or s.startswith('//'):
                self.lines.append((lineno, raw))
                continue
            fields = raw.rstrip().split('\t')
            if fields[0] == 'numbers':
                if self.columns is not None or len(fields) < 2 or not all(IDENT.match(c) for c in fields[1:]) \
                        or len(set(fields[1:])) != len(fields) - 1:
                    raise DescriptionError(f'{at}: numbers takes the names of the columns, once')
                self.columns = fields[1:]
            elif fields[0] == 'client':
                if self.client is not None or len(fields) != 2 or not IDENT.match(fields[1]):
                    raise DescriptionError(f'{at}: client takes the class name, once')
                self.client = fields[1]
            elif fields[0] == 'family':
                self.lines.append((lineno, raw))
            elif re.fullmatch(r'[\d/-]+', fields[0]):
                if self.columns is None:
                    raise DescriptionError(f'{at}: a procedure before the numbers statement')
                numbers = fields[0].split('/')
                if len(numbers) != len(self.columns) or not all(n.isdigit() or n == '-' for n in numbers):
                    raise DescriptionError(f'{at}: "{fields[0]}" is not one number (or -) per column '
                                           f'({"/".join(self.columns)})')
                if all(n == '-' for n in numbers):
                    raise DescriptionError(f'{at}: a procedure of no interface')
                names = fields[1].split('/') if len(fields) > 1 else []
                if len(names) not in (1, len(self.columns)):
                    raise DescriptionError(f'{at}: "{fields[1]}" is not one name, or one name per column')
                self.lines.append((lineno, fields))
            else:
                raise DescriptionError(f'{at}: "{fields[0]}" does not belong in a family file')

    def rows_for(self, column, client, notunnel, where):
        """The file's lines as the including description reads them."""
        if column not in (self.columns or []):
            raise DescriptionError(f'{where}: {self.path} has no number column {column}')
        index = self.columns.index(column)
        comments = []  # the comment lines above the next procedure
        for lineno, line in self.lines:
            if isinstance(line, str):
                if line.strip().startswith('//'):
                    comments.append((lineno, line))
                else:
                    yield from comments
                    comments = []
                    yield lineno, line
                continue
            names = line[1].split('/')
            fields = [line[0].split('/')[index], names[index] if len(names) > 1 else names[0]] + line[2:]
            options = (fields[3] if len(fields) > 3 else '').split()
            if client != self.client:
                options = [o for o in options if o != 'hand'] + ['nomethod']
            if notunnel and 'notunnel' not in options:
                options.append('notunnel')
            if fields[0] == '-' and 'nomethod' in options:
                comments = []  # neither a procedure here nor a method: left out
                continue
            yield from comments
            comments = []
            yield lineno, '\t'.join(fields[:3] + [' '.join(options)])
        yield from comments


def expand_uses(path, text):
    """The description's lines (file, line number, text), each use statement
    replaced by the lines of its family file."""
    client = None
    for lineno, raw in enumerate(text.split('\n'), 1):
        fields = raw.rstrip().split('\t')
        if fields[0] == 'client' and len(fields) == 2:
            client = fields[1]
        if fields[0] != 'use':
            yield path, lineno, raw
            continue
        where = f'{path}:{lineno}'
        if len(fields) not in (3, 4) or not re.fullmatch(r'\w+\.idl', fields[1]) or \
                (len(fields) == 4 and fields[3] != 'notunnel'):
            raise DescriptionError(f'{where}: use takes a family FILE (name.idl beside the description), its '
                                   f'COLUMN and optionally notunnel')
        family = FamilyFile(os.path.join(os.path.dirname(path), fields[1]), where)
        for n, line in family.rows_for(fields[2], client, len(fields) == 4, where):
            yield family.path, n, line


# Code generation.

def ndr_index(proc, n):
    """The NDR parameter index of the method's n-th parameter."""
    return n if proc.token else n - 1


def elem_size(p):
    return str(SCALARS[p.type][2]) if p.type in SCALARS else f'sizeof({p.type})'


def ndr_param(proc, p):
    flags = DIRS[p.dir] + (' | NDR_UNIQUE' if p.unique else '')
    if p.form == 'scalar':
        return f'{{{SCALARS[p.type][1]}, {flags}, 0, 0, -1, -1}}'
    if p.form == 'text':
        return f'{{NDR_STRING, {flags}, 0, 0, -1, -1}}'  # flags carry NDR_UNIQUE for a text that may be null
    if p.form == 'textanswer':
        return f'{{NDR_STRING, {flags}, {p.capacity}, 0, -1, -1}}'
    if p.form == 'textout':
        return f'{{NDR_STRING, {flags}, 0, 0, {ndr_index(proc, p.count)}, -1}}'
    if p.form == 'fixedtext':
        return f'{{NDR_FIXED_STRING, {flags}, {p.fixed}, 1, -1, -1}}'
    if p.form == 'record':
        size = p.size or f'sizeof({p.type})'
        return f'{{NDR_RECORD, {flags}, uint32_t({size}), {p.align}, -1, -1}}'
    if p.form == 'fixed':
        s = SCALARS[p.type][2]
        return f'{{NDR_RECORD, {flags}, {s * p.fixed}, {s}, -1, -1}}'
    align = p.align or SCALARS[p.type][2]
    return f'{{NDR_ARRAY, {flags}, uint32_t({elem_size(p)}), {align}, {ndr_index(proc, p.count)}, -1}}'


def tunnel_descriptors(proc, n):
    """The tunnel's descriptors of the method's n-th parameter (check_procedure has
    refused a text of a fixed size in a tunnelled procedure)."""
    p = proc.params[n - 1]
    i = ndr_index(proc, n)
    out = []
    if p.form == 'text':
        return [f'InText({i})']
    if p.form == 'textanswer':
        return [f'InText({i})', f'{{3, {i}, kTunnelTextLength}}']
    if p.form == 'textout':
        return [f'OutText({i}, {ndr_index(proc, p.count)})']
    if p.form == 'scalar':
        size = str(SCALARS[p.type][2])
    elif p.form == 'fixed':
        size = str(SCALARS[p.type][2] * p.fixed)
    elif p.form == 'record':
        size = f'int32_t({p.size or "sizeof(" + p.type + ")"})'
    else:
        c = ndr_index(proc, p.count)
        if p.dir in ('in', 'inout'):
            out.append(f'InArray({i}, int32_t({elem_size(p)}), {c})')
        if p.dir in ('out', 'inout'):
            out.append(f'OutArray({i}, int32_t({elem_size(p)}), {c})')
        return out
    if p.dir in ('in', 'inout'):
        out.append(f'In({i}, {size})')
    if p.dir in ('out', 'inout'):
        out.append(f'Out({i}, {size})')
    return out


def cxx_type(p):
    if p.form == 'text':
        return 'const char*'
    if p.form in ('textanswer', 'textout', 'fixedtext'):
        return 'char*'
    base = SCALARS[p.type][0] if p.type in SCALARS else p.type
    if p.form == 'scalar':
        return base if p.dir == 'in' else base + '*'
    const = p.dir == 'in' and not p.mutable
    return ('const ' if const else '') + base + '*'


def record_types(d):
    seen = []
    for proc in d.procedures:
        for p in proc.params:
            if p.type not in SCALARS and p.type != 'text' and p.type not in seen:
                seen.append(p.type)
    return seen


def banner(d, what):
    return f'// {what}, generated from {d.path} by tools/rpcgen.py: edit the description, not this file.\n'


def gen_opnums(d):
    out = [banner(d, 'The procedure numbers'), '#pragma once\n\n#include <cstdint>\n\n']
    out.append(f'constexpr uint16_t {d.countName} = {d.count};\n\n')
    for name, value in d.statuses:
        out.append(f'constexpr long {name} = {value};\n')
    if d.statuses:
        out.append('\n')
    out.append(f'enum {d.opnumEnum} : uint16_t {{\n')
    for proc in sorted(d.procedures, key=lambda p: p.opnum):
        out.append(f'    {d.opPrefix}{proc.op or proc.name} = {proc.opnum},\n')
    out.append('};\n')
    return ''.join(out)


def gen_rows(d, namespace, opnums_header):
    out = [banner(d, 'The procedure rows'), '#pragma once\n\n#include <cstdint>\n\n']
    for h in d.includes:
        out.append(f'#include "{h}"\n')
    out.append('#include "rpc/main_procedure_row.h"\n' if d.delivery else '#include "rpc/service_call.h"\n')
    if opnums_header:
        out.append(f'#include "{opnums_header}"\n')
    out.append('\n')
    out.append(f'namespace {namespace} {{\n\nusing namespace zav_ndr_atoms;\n\n')
    rows = []
    for proc in sorted(d.procedures, key=lambda p: p.opnum):
        op = f'{d.opPrefix}{proc.op or proc.name}'
        params = 'nullptr'
        pcount = '0'
        ndr = ([] if not proc.token else ['kToken']) + [ndr_param(proc, p) for p in proc.params]
        if ndr:
            out.append(f'inline constexpr NdrParam k{proc.name}Params[] = {{{", ".join(ndr)}}};\n')
            params, pcount = f'k{proc.name}Params', f'Count(k{proc.name}Params)'
        tunnel, tcount = 'nullptr', '0'
        name = 'nullptr'
        if proc.tunnel:
            order = proc.order or list(range(1, len(proc.params) + 1))
            desc = [t for n in order for t in tunnel_descriptors(proc, n)]
            if desc:
                out.append(f'inline constexpr ZavTunnelDescriptor k{proc.name}Tunnel[] = {{{", ".join(desc)}}};\n')
                tunnel, tcount = f'k{proc.name}Tunnel', f'Count(k{proc.name}Tunnel)'
            name = f'"{d.families[proc.family][1]}{proc.name}"'
        flags = list(d.families[proc.family][0])
        count, room, fixed = -1, -1, 0
        if proc.counted:
            c, r, r_is_param, fl = proc.counted
            count = ndr_index(proc, c)
            if r_is_param:
                room = ndr_index(proc, r)
            else:
                fixed = r
            flags = fl + [f for f in flags if f not in fl]
        fl = ' | '.join(flags) if flags else '0'
        if len(flags) > 1:
            fl = f'uint8_t({fl})'
        delivery = f', {{{fl}, {count}, {room}, {fixed}}}' if d.delivery else ''
        rows.append(f'    {{{op}, "{proc.name}", {params}, {pcount}, {"true" if proc.token else "false"}, '
                    f'{name}, {tunnel}, {tcount}{delivery}}},\n')
    out.append(f'\ninline constexpr {d.rowType} kRows[] = {{\n')
    out += rows
    out.append('};\n\n}  // namespace ' + namespace + '\n')
    return ''.join(out)


def method_params(proc, override=None):
    ps = []
    for i, p in enumerate(proc.params, 1):
        t = override[1] if override and override[0] == i else cxx_type(p)
        ps.append(f'{t} {p.name}')
    return ', '.join(ps)


def gen_client_types(d):
    out = [banner(d, 'The records the client methods take'), '#pragma once\n\n']
    for t in record_types(d):
        out.append(f'struct {t};\n')
    return ''.join(out)


def gen_client_decls(d):
    out = [banner(d, 'The client methods')]
    for proc in d.procedures:
        if not proc.method:
            continue
        for c in proc.comments:
            out.append(f'    {c}\n' if c else '\n')
        out.append(f'    {d.export}long {proc.methodName or proc.name}({method_params(proc)});\n')
        if proc.also:
            out.append(f'    {d.export}long {proc.also[0]}({method_params(proc, proc.also[1:])});\n')
    return ''.join(out)


def gen_client_defs(d, header):
    out = [banner(d, 'The client methods that are one call of their procedure')]
    if not any(p.method and not p.hand for p in d.procedures):
        return ''.join(out)
    for h in d.includes:
        out.append(f'#include "{h}"\n')
    out.append(f'#include "{header}"\n\n')
    for proc in d.procedures:
        if not proc.method or proc.hand:
            continue
        args = ''.join(f', {p.name}' for p in proc.params)
        out.append(f'long {d.client}::{proc.methodName or proc.name}({method_params(proc)})\n'
                   f'{{\n    return {d.call}{d.opPrefix}{proc.op or proc.name}{args});\n}}\n\n')
    return ''.join(out)


def gen_slots(d, namespace):
    out = [banner(d, "The test server's handler slots"), '#pragma once\n\n#include <cstdint>\n\n']
    out.append(f'namespace {namespace} {{\n\n')
    out.append('// One slot per procedure: its number, its name and whether the test\n'
               '// server answers it (a slot it leaves unanswered on purpose stays empty,\n'
               "// and the server answers the interface's not-implemented fault).\n")
    out.append('struct Slot {\n    uint16_t opnum;\n    const char* name;\n    bool answered;\n};\n\n')
    out.append('inline constexpr Slot kSlots[] = {\n')
    for proc in sorted(d.procedures, key=lambda p: p.opnum):
        out.append(f'    {{{proc.opnum}, "{proc.name}", {"false" if proc.unanswered else "true"}}},\n')
    out.append('};\n\n')
    out.append(f'}}  // namespace {namespace}\n')
    return ''.join(out)


def syntax_literal(d):
    """The interface's SyntaxId as a C++ initializer."""
    _, uuid, major, minor, _ = d.interface
    g = UUID.match(uuid).groups()
    tail = g[3] + g[4]
    node = ', '.join(f'0x{tail[i:i + 2]}' for i in range(0, 16, 2))
    return f'{{{{0x{g[0]}, 0x{g[1]}, 0x{g[2]}, {{{node}}}}}, {major}, {minor}}}'


def endpoints_symbol(d):
    return d.interface[0][:-len('Interface')] + 'Endpoints'


def c_text(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def identity_definitions(d, rows_namespace, qualifier):
    """The record, the service table and the endpoints, each declared with
    `qualifier` ('const' or 'inline constexpr')."""
    symbol, _, _, _, name = d.interface
    rows = f'{rows_namespace}::kRows'
    out = [f'{qualifier} NdrInterface {symbol} = {{\n    "{name}",\n    {syntax_literal(d)},\n'
           f'    {rows_namespace}::kProcedures.data(),\n    {d.countName},\n}};\n']
    if d.clientType:
        selector, table = d.clientType
        out.append(f'{qualifier} ZavServiceTable {table} = {{&{symbol}, {selector}, {rows}, std::size({rows})}};\n')
    if d.endpoints:
        out.append(f'{qualifier} ZavInterfaceEndpoint {endpoints_symbol(d)}[{len(d.endpoints)}] = {{\n')
        out += [f'    {{{c_text(p)}, {c_text(e)}}},\n' for p, e in d.endpoints]
        out.append('};\n')
    return ''.join(out)


def procedures_block(d, rows_namespace):
    """The opnum-indexed procedures built from the rows, in the rows' namespace."""
    return (f'namespace {rows_namespace} {{\n\n'
            f'inline constexpr auto kProcedures = zav_ndr_atoms::MakeProcedures<{d.countName}>(kRows);\n\n'
            f'}}  // namespace {rows_namespace}\n\n')


def gen_identity_header(d, opnums_header, rows_header, rows_namespace, export, inline):
    """The declarations of the interface's record, service table and
    endpoints; with `inline`, their definitions (every user builds its own)."""
    out = [banner(d, "The interface's identity"), '#pragma once\n\n#include <cstdint>\n']
    if inline:
        out.append('#include <iterator>\n')
    out.append('\n')
    if export and not inline:
        out.append('#include "platform/export.h"\n')
    out.append('#include "rpcrt/ndr_engine.h"\n')
    if d.clientType or d.endpoints:
        out.append('#include "rpc/service_call.h"\n')
    if opnums_header:
        out.append(f'#include "{opnums_header}"\n')
    if inline:
        out.append(f'#include "{rows_header}"\n\n')
        out.append(procedures_block(d, rows_namespace))
        out.append(identity_definitions(d, rows_namespace, 'inline constexpr'))
        return ''.join(out)
    out.append('\n')
    api = export + ' ' if export else ''
    out.append(f'{api}extern const NdrInterface {d.interface[0]};\n')
    if d.clientType:
        out.append(f'{api}extern const ZavServiceTable {d.clientType[1]};\n')
    if d.endpoints:
        out.append(f'{api}extern const ZavInterfaceEndpoint {endpoints_symbol(d)}[{len(d.endpoints)}];\n')
    return ''.join(out)


def gen_identity_source(d, identity_header, rows_header, rows_namespace):
    out = [banner(d, "The interface's identity"), '#include <iterator>\n\n']
    out.append(f'#include "{identity_header}"\n#include "{rows_header}"\n\n')
    out.append(procedures_block(d, rows_namespace))
    out.append(identity_definitions(d, rows_namespace, 'const'))
    return ''.join(out)


def view_scalar(p):
    """The C++ type of a scalar as the wire carries it."""
    return 'uint32_t' if p.type == 'ulong' else SCALARS[p.type][0]


def view_member(p, i):
    """The typed view's member of a parameter at NDR index i: (type, initialiser)."""
    const = 'const ' if p.dir == 'in' else ''
    if p.form == 'scalar':
        t = view_scalar(p)
        if p.dir == 'in':
            return t, f'zav_ndr_view::In<{t}>(f, {i})'
        if p.unique:
            return f'{t}*', f'zav_ndr_view::MaybePlace<{t}>(f, {i})'
        return f'{t}&', f'zav_ndr_view::Place<{t}>(f, {i})'
    if p.form == 'text':
        return 'const char*', f'zav_ndr_view::InText(f, {i})'
    if p.form in ('textanswer', 'textout', 'fixedtext'):
        return 'zav_ndr_view::TextPlace', f'zav_ndr_view::Text(f, {i})'
    if p.form == 'record':
        if p.size:
            # A record known by its size only: its bytes.
            return f'std::span<{const}uint8_t>', f'zav_ndr_view::Bytes<{const}uint8_t>(f, {i}, {p.size})'
        # Records are named from the global namespace: a view is named after
        # its procedure, and may be named as a record of its own is.
        t = f'{const}::{p.type}'
        if p.unique:
            return f'{t}*', f'zav_ndr_view::MaybePlace<{t}>(f, {i})'
        return f'{t}&', f'zav_ndr_view::Place<{t}>(f, {i})'
    elem = view_scalar(p) if p.type in SCALARS else f'::{p.type}'
    if p.form == 'fixed':
        return f'std::span<{const}{elem}, {p.fixed}>', f'zav_ndr_view::Fixed<{const}{elem}, {p.fixed}>(f, {i})'
    return f'std::span<{const}{elem}>', f'zav_ndr_view::Array<{const}{elem}>(f, {i})'


def view_comment(p):
    if p.form in ('array', 'textout'):
        return f'  // size_is({p.countRef})'
    if p.unique and p.form in ('text', 'record', 'scalar'):
        return '  // may be null'
    return ''


def gen_args(d, namespace, opnums_header):
    """Per procedure, a typed view of a server frame's arguments: its in
    values and out places by name, so that a changed row fails to compile
    in the handler that reads it."""
    out = [banner(d, "The test server's typed views of the procedures' arguments"), '#pragma once\n\n',
           '#include <cstddef>\n#include <cstdint>\n#include <span>\n\n']
    for h in d.includes:
        out.append(f'#include "{h}"\n')
    out.append('#include "platform/wintypes.h"\n#include "rpcrt/ndr_view.h"\n')
    if opnums_header:
        out.append(f'#include "{opnums_header}"\n')
    out.append(f'\nnamespace {namespace} {{\n\n')
    if d.token:
        out.append("// The connection's token of a procedure that takes it (parameter 0).\n"
                   'inline uint32_t TokenOf(NdrServerFrame& f) { return zav_ndr_view::In<uint32_t>(f, 0); }\n\n')
    for proc in sorted(d.procedures, key=lambda p: p.opnum):
        members = []
        if proc.token:
            members.append(('uint32_t', 'token', 'zav_ndr_view::In<uint32_t>(f, 0)', ''))
        for n, p in enumerate(proc.params, 1):
            t, init = view_member(p, ndr_index(proc, n))
            members.append((t, p.name, init, view_comment(p)))
        out.append(f'struct {proc.name} {{\n')
        out.append(f'    static constexpr uint16_t kOpnum = {d.opPrefix}{proc.op or proc.name};\n')
        if members:
            inits = ',\n          '.join(f'{name}({init})' for _, name, init, _ in members)
            out.append(f'    explicit {proc.name}(NdrServerFrame& f)\n        : {inits}\n    {{\n    }}\n')
            for t, name, _, comment in members:
                out.append(f'    {t} {name};{comment}\n')
        else:
            out.append(f'    explicit {proc.name}(NdrServerFrame&) {{}}\n')
        out.append('};\n\n')
    out.append(f'}}  // namespace {namespace}\n')
    return ''.join(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('description')
    ap.add_argument('--name', help='the name the description is known by in the output', default=None)
    ap.add_argument('--opnums')
    ap.add_argument('--rows')
    ap.add_argument('--rows-namespace', default='zav_generated_rows')
    ap.add_argument('--opnums-header', default='', help='how the rows include the procedure numbers')
    ap.add_argument('--client-types')
    ap.add_argument('--client-decls')
    ap.add_argument('--client-defs')
    ap.add_argument('--client-header', default='')
    ap.add_argument('--args', help="the test server's typed views of the arguments")
    ap.add_argument('--args-namespace', default='zav_generated_args')
    ap.add_argument('--slots')
    ap.add_argument('--slots-namespace', default='zav_generated_slots')
    ap.add_argument('--uuid-text', help="the interface's UUID as a text constant")
    ap.add_argument('--identity-header', help="the declarations of the interface's record and tables")
    ap.add_argument('--identity-source', help='their definitions')
    ap.add_argument('--identity-include', default='', help='how the definitions include the declarations')
    ap.add_argument('--rows-header', default='', help='how the identity includes the rows')
    ap.add_argument('--identity-export', default='', help='the macro the declarations are exported with')
    ap.add_argument('--identity-inline', action='store_true',
                    help="the definitions inline in the header (each user builds its own)")
    a = ap.parse_args(argv)
    try:
        d = parse(a.description)
    except (DescriptionError, OSError) as e:
        print(f'rpcgen: {e}', file=sys.stderr)
        return 1
    if a.name:
        d.path = a.name
    if a.opnums:
        write(a.opnums, gen_opnums(d))
    if a.rows:
        write(a.rows, gen_rows(d, a.rows_namespace, a.opnums_header))
    if a.client_types:
        write(a.client_types, gen_client_types(with_methods_only(d)))
    if a.client_decls:
        write(a.client_decls, gen_client_decls(with_methods_only(d)))
    if a.client_defs:
        write(a.client_defs, gen_client_defs(with_methods_only(d), a.client_header))
    if a.args:
        write(a.args, gen_args(d, a.args_namespace, a.opnums_header))
    if a.slots:
        write(a.slots, gen_slots(d, a.slots_namespace))
    if (a.identity_header or a.identity_source or a.uuid_text) and write_identity(d, a):
        return 1
    return 0


def gen_uuid_text(d):
    """The interface's UUID as text, for a layer below the one that holds
    its record."""
    symbol, uuid = d.interface[0], d.interface[1]
    return (banner(d, "The interface's UUID") + '#pragma once\n\n'
            f'inline constexpr char k{symbol}Uuid[] = "{uuid}";\n')


def write_identity(d, a):
    """Writes the identity files asked for; 1 when the description states no interface."""
    if not d.interface:
        print(f'rpcgen: {d.path}: no interface statement', file=sys.stderr)
        return 1
    if a.identity_header:
        write(a.identity_header, gen_identity_header(d, a.opnums_header, a.rows_header, a.rows_namespace,
                                                     a.identity_export, a.identity_inline))
    if a.uuid_text:
        write(a.uuid_text, gen_uuid_text(d))
    if a.identity_source and not a.identity_inline:
        write(a.identity_source, gen_identity_source(d, a.identity_include, a.rows_header, a.rows_namespace))
    return 0


if __name__ == '__main__':
    sys.exit(main())
