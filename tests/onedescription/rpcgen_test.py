#!/usr/bin/env python3
"""The interface generator refuses a malformed description, naming its file
and the line at fault; a good one goes through the command line."""
import importlib.util
import os
import subprocess
import sys
import tempfile

HEAD = 'opnums\tOps\tOP_COUNT\t10\nfamily\tf\t0\t_X_\n'
UUID = '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'

# (what is wrong, the rows after HEAD, the line named, a word of the message)
CASES = [
    ('unknown statement', 'procedure\t1\tA\t-\n', 3, 'unknown statement'),
    ('too few fields', '1\tA\n', 3, 'OPNUM, NAME, PARAMS'),
    ('too many fields', '1\tA\t-\tnotoken\textra\n', 3, 'OPNUM, NAME, PARAMS'),
    ('opnum past the count', '10\tA\t-\n', 3, 'not below 10'),
    ('opnum twice', '1\tA\t-\n2\tB\t-\n1\tC\t-\n', 5, 'already on line 3'),
    ('enumerator twice', '1\tA\t-\n2\tB\t-\top(A)\n', 4, 'kOpA is already on line 3'),
    ('procedure name twice', '1\tA\t-\n2\tA\t-\top(B)\n', 4, 'procedure A is already on line 3'),
    ('method twice', '1\tA\t-\n2\tB\t-\tmethod(A)\n', 4, 'method A is already declared on line 3'),
    ('method and its also alike', '1\tA\tin LONG a\tmethod(M) hand also(M, a int)\n', 3,
     'method M is already declared on line 3'),
    ('family restated with other flags', '1\tA\t-\nfamily\tf\tkGrowingList\t_X_\n', 4,
     'family f is restated with other flags or prefix than on line 2'),
    ('family restated with another prefix', 'family\tg\t0\t_G_\n1\tA\t-\nfamily\tf\t0\t_Y_\n', 5,
     'family f is restated'),
    ('no direction', '1\tA\tLONG a\n', 3, 'in, out or inout'),
    ('unknown modifier', '1\tA\tin _R align(4) pack(2) a\n', 3, 'unknown modifier'),
    ('bad alignment', '1\tA\tin _R align(3) a\n', 3, 'unknown modifier'),
    ('record without alignment', '1\tA\tout _R a\n', 3, 'needs align()'),
    ('record array without alignment', '1\tA\tin DWORD n, out _R[size_is(n)] a\n', 3, 'needs align()'),
    ('count names no parameter', '1\tA\tout uchar[size_is(c)] a, in DWORD b\n', 3, '"c" does not name a parameter'),
    ('count names itself', '1\tA\tout DWORD[size_is(a)] a\n', 3, 'not another parameter'),
    ('count is not a scalar', '1\tA\tin text t, out uchar[size_is(t)] a\n', 3, 'not a scalar'),
    ('out text without size', '1\tA\tout text a\n', 3, 'needs a capacity or size'),
    ('in text with capacity', '1\tA\tin text(CAP) a\n', 3, 'only inout text'),
    ('scalar with modifier', '1\tA\tin unique DWORD a\n', 3, 'a scalar takes no modifier'),
    ('unknown option', '1\tA\t-\tfast\n', 3, 'unknown option'),
    ('unknown delivery flag', '1\tA\tout DWORD a\tCounted(a, 4, kFast)\n', 3, 'unknown delivery flag'),
    ('count of Counted is in only', '1\tA\tin DWORD a\tCounted(a, 4)\n', 3, 'not an out scalar'),
    ('tunnel order leaves one out', '1\tA\tin DWORD a, in DWORD b\ttunnel(b)\n', 3, 'every parameter once'),
    ('tunnel order is the NDR order', '1\tA\tin DWORD a, in DWORD b\ttunnel(a, b)\n', 3, 'leave it out'),
    ('hand and nomethod', '1\tA\t-\thand nomethod\n', 3, 'hand and nomethod'),
    ('unbalanced options', '1\tA\tout DWORD a\tCounted(a, 4\n', 3, 'unbalanced'),
    ('procedure before a family', None, 2, 'before any family'),
    ('a parameter without a name', '1\tA\tin LONG\n', 3, 'has no name'),
    ('a parameter named by its place', '1\tA\tin LONG p1\n', 3, '"p1" cannot name a parameter'),
    ('a keyword as a name', '1\tA\tin LONG class\n', 3, '"class" cannot name a parameter'),
    ('a name twice', '1\tA\tin LONG a, out DWORD a\n', 3, 'parameter a is named twice'),
    ('a size of a number', '1\tA\tout uchar[size_is(3)] a\n', 3, 'size_is() names a parameter'),
    ('a parameter named as the token', '1\tA\tin LONG token\n', 3, 'no parameter of its own named token'),
    ('an option naming no parameter', '1\tA\tout DWORD a\tCounted(b, 4)\n', 3, '"b" does not name a parameter'),
    ('interface without a version', f'interface\tXInterface\t{UUID}\n', 3, 'interface takes'),
    ('interface symbol not ending in Interface', f'interface\tX\t{UUID}\t1.0\n', 3, 'ending in Interface'),
    ('interface UUID cut short', 'interface\tXInterface\t5c2e7a1e-3b6f-4d0a-9c1e\t1.0\n', 3, 'is not a UUID'),
    ('interface UUID in upper case', f'interface\tXInterface\t{UUID.upper()}\t1.0\n', 3, 'is not a UUID'),
    ('interface version of one number', f'interface\tXInterface\t{UUID}\t1\n', 3, 'is not a version'),
    ('interface version past 16 bits', f'interface\tXInterface\t{UUID}\t70000.0\n', 3, 'is not a version'),
    ('interface name not a name', f'interface\tXInterface\t{UUID}\t1.0\tA-B\n', 3, 'is not a name'),
    ('interface twice', f'interface\tXInterface\t{UUID}\t1.0\ninterface\tYInterface\t{UUID}\t1.0\n', 4,
     'a second interface'),
    ('endpoint before the interface', 'endpoint\tncacn_ip_tcp\t4060\n', 3, 'before the interface statement'),
    ('endpoint of no protocol', f'interface\tXInterface\t{UUID}\t1.0\nendpoint\ttcp\t4060\n', 4,
     'endpoint takes'),
    ('endpoint too long', f'interface\tXInterface\t{UUID}\t1.0\nendpoint\tncacn_np\t{"p" * 51}\n', 4,
     'endpoint takes'),
    ('endpoint of a protocol twice',
     f'interface\tXInterface\t{UUID}\t1.0\nendpoint\tncacn_spx\t1\nendpoint\tncacn_spx\t2\n', 5,
     'a second endpoint of ncacn_spx'),
    ('clienttype on the main rows', f'interface\tXInterface\t{UUID}\t1.0\nclienttype\tDJT\tT\n', 4,
     'needs the service rows'),
    ('clienttype in lower case', f'rows\tservice\ninterface\tXInterface\t{UUID}\t1.0\nclienttype\tdjt\tT\n', 5,
     'clienttype takes'),
    ('clienttype without its table', f'rows\tservice\ninterface\tXInterface\t{UUID}\t1.0\nclienttype\tDJT\n', 5,
     'clienttype takes'),
    ('clienttype twice',
     f'rows\tservice\ninterface\tXInterface\t{UUID}\t1.0\nclienttype\tDJT\tT\nclienttype\tVR_SERVER\tU\n', 6,
     'a second clienttype'),
]

# A family file beside the including description: (what is wrong, the
# including rows after HEAD, the family file, the file and line named, a
# word of the message).
FAMILY = 'numbers\tmain\tother\nclient\tC\nfamily\tf\t0\t_X_\n// A comment.\n1/7\tA/AA\tin LONG a\thand\n2/8\tB\tout DWORD b\n'
USE_CASES = [
    ('use without a column', 'use\tfam.idl\n', FAMILY, 'case.idl', 3, 'use takes'),
    ('use of a path', 'use\t../fam.idl\tmain\n', FAMILY, 'case.idl', 3, 'use takes'),
    ('use with an unknown option', 'use\tfam.idl\tmain\tfast\n', FAMILY, 'case.idl', 3, 'use takes'),
    ('use of a missing file', 'use\tnone.idl\tmain\n', FAMILY, 'case.idl', 3, 'cannot be read'),
    ('use of an unknown column', 'use\tfam.idl\tthird\n', FAMILY, 'case.idl', 3, 'has no number column third'),
    ('family row before the numbers', 'use\tfam.idl\tmain\n', 'family\tf\t0\t_X_\n1/2\tA\t-\n', 'fam.idl', 2,
     'before the numbers statement'),
    ('family row of one number for two columns', 'use\tfam.idl\tmain\n', 'numbers\tmain\tother\n1\tA\t-\n',
     'fam.idl', 2, 'is not one number (or -) per column'),
    ('family row of three names for two columns', 'use\tfam.idl\tmain\n', 'numbers\tmain\tother\n1/2\tA/B/C\t-\n',
     'fam.idl', 2, 'one name per column'),
    ('numbers twice', 'use\tfam.idl\tmain\n', 'numbers\tmain\nnumbers\tother\n', 'fam.idl', 2,
     'numbers takes'),
    ('a column named twice', 'use\tfam.idl\tmain\n', 'numbers\tmain\tmain\n', 'fam.idl', 1, 'numbers takes'),
    ('a statement of a description in a family file', 'use\tfam.idl\tmain\n', 'numbers\tmain\nopnums\tX\tY\t3\n',
     'fam.idl', 2, 'does not belong in a family file'),
    ('a family file using another', 'use\tfam.idl\tmain\n', 'numbers\tmain\nuse\tfam.idl\tmain\n', 'fam.idl', 2,
     'does not belong in a family file'),
    ('a malformed row of the family file', 'use\tfam.idl\tmain\n',
     'numbers\tmain\nfamily\tf\t0\t_X_\n1\tA\tsideways LONG\n', 'fam.idl', 3, 'in, out or inout'),
    ('a family row twice over the including rows', '1\tA\t-\nuse\tfam.idl\tmain\n', FAMILY, 'fam.idl', 5,
     'procedure number 1 is already on line 3'),
    ('a family row of no interface', 'use\tfam.idl\tmain\n', 'numbers\tmain\tother\nfamily\tf\t0\t_X_\n-/-\tA\t-\n',
     'fam.idl', 3, 'of no interface'),
    ('a method alone not written by hand', 'client\tC\nuse\tfam.idl\tmain\n',
     'numbers\tmain\tother\nclient\tC\nfamily\tf\t0\t_X_\n-/1\tA\tin LONG a\n', 'fam.idl', 4, 'its method is hand'),
    ('methods without names', 'methods\tfam.idl\n', HEAD, 'case.idl', 3, 'methods takes'),
    ('methods of this description', 'methods\tcase.idl\tA\n', HEAD, 'case.idl', 3, 'this description itself'),
    ('methods of a missing description', 'methods\tnone.idl\tA\n', HEAD, 'case.idl', 3, 'cannot be read'),
    ('methods of a procedure not described', 'methods\tfam.idl\tB\n', HEAD + '1\tA\tin LONG a\n', 'case.idl', 3,
     'describes no procedure B'),
    ('methods of a malformed description', 'methods\tfam.idl\tA\n', HEAD + '1\tA\tsideways LONG\n', 'fam.idl', 3,
     'in, out or inout'),
]


def load(path):
    # The generator imports its neighbours in tools/.
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    found = importlib.util.spec_from_file_location('rpcgen', path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main():
    rpcgen = load(sys.argv[1])
    failures = []
    for what, rows, line, word in CASES:
        text = HEAD + rows if rows is not None else 'opnums\tOps\tOP_COUNT\t10\n1\tA\t-\n'
        try:
            rpcgen.parse('case.idl', text)
            failures.append(f'{what}: accepted')
        except rpcgen.DescriptionError as e:
            message = str(e)
            if not message.startswith(f'case.idl:{line}:') or word not in message:
                failures.append(f'{what}: "{message}" (wanted line {line} and "{word}")')

    # A family restated as it was first stated is taken up again.
    try:
        d = rpcgen.parse('case.idl', HEAD + '1\tA\t-\nfamily\tg\t0\t_G_\n2\tB\t-\nfamily\tf\t0\t_X_\n3\tC\t-\n')
        if [p.family for p in d.procedures] != ['f', 'g', 'f']:
            failures.append(f'identical family restatement: families {[p.family for p in d.procedures]}')
    except rpcgen.DescriptionError as e:
        failures.append(f'identical family restatement: refused "{e}"')

    # An in-out scalar may be null; an in scalar, passed by value, may not.
    try:
        d = rpcgen.parse('case.idl', HEAD + '1\tA\tinout unique DWORD a, out unique uint64 b\tnomethod\n')
        p = d.procedures[0].params
        if not (p[0].unique and p[0].dir == 'inout' and p[1].unique and p[1].type == 'uint64'):
            failures.append('nullable scalars: not read as unique in-out and out scalars')
        elif rpcgen.ndr_param(d.procedures[0], p[1]) != '{NDR_U64, NDR_OUT | NDR_UNIQUE, 0, 0, -1, -1}':
            failures.append(f'nullable scalars: 64-bit row {rpcgen.ndr_param(d.procedures[0], p[1])}')
    except rpcgen.DescriptionError as e:
        failures.append(f'nullable scalars: refused "{e}"')

    failures += use_cases(rpcgen)

    # The command line: a refused description exits 1 with its file and line
    # on stderr and writes nothing; a good one writes every file asked for.
    with tempfile.TemporaryDirectory() as tmp:
        bad = os.path.join(tmp, 'bad.idl')
        with open(bad, 'w') as f:
            f.write(HEAD + '1\tA\tin LONG a\n2\tB\tsideways LONG\n')
        out = os.path.join(tmp, 'bad_opnums.h')
        r = subprocess.run([sys.executable, sys.argv[1], bad, '--opnums', out], capture_output=True, text=True)
        if r.returncode != 1 or f'{bad}:4:' not in r.stderr or os.path.exists(out):
            failures.append(f'command line, bad description: rc {r.returncode}, stderr "{r.stderr.strip()}"')
        good = os.path.join(tmp, 'good.idl')
        with open(good, 'w') as f:
            f.write(HEAD + 'client\tC\n1\tA\tin LONG value, out DWORD answer\n')
        outs = {k: os.path.join(tmp, 'good_' + k.replace('-', '_')) for k in
                ('opnums', 'rows', 'client-types', 'client-decls', 'client-defs', 'slots')}
        args = [a for k, v in outs.items() for a in (f'--{k}', v)]
        r = subprocess.run([sys.executable, sys.argv[1], good] + args, capture_output=True, text=True)
        if r.returncode != 0 or not all(os.path.exists(v) for v in outs.values()):
            failures.append(f'command line, good description: rc {r.returncode}, stderr "{r.stderr.strip()}"')
        else:
            with open(outs['client-decls']) as f:
                if 'long A(LONG value, DWORD* answer);' not in f.read():
                    failures.append('command line, good description: the declaration is not A(LONG, DWORD*)')
            with open(outs['opnums']) as f:
                if 'kOpA = 1,' not in f.read():
                    failures.append('command line, good description: no kOpA = 1')

    for f in failures:
        print(f)
    return 1 if failures else 0


def use_cases(rpcgen):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        case = os.path.join(tmp, 'case.idl')
        family = os.path.join(tmp, 'fam.idl')
        for what, rows, text, named, line, word in USE_CASES:
            with open(family, 'w') as f:
                f.write(text)
            try:
                rpcgen.parse(case, HEAD + rows)
                failures.append(f'{what}: accepted')
            except rpcgen.DescriptionError as e:
                message = str(e)
                if not message.startswith(f'{os.path.join(tmp, named)}:{line}:') or word not in message:
                    failures.append(f'{what}: "{message}" (wanted {named}:{line} and "{word}")')

        # Each including description reads its own numbers and names; the
        # family's client declares the methods, another includer none; notunnel
        # holds every row from the tunnel.
        with open(family, 'w') as f:
            f.write(FAMILY)
        expected = {
            ('main', 'C', ''): [(1, 'A', True, True, True), (2, 'B', True, False, True)],
            ('other', 'C', '\tnotunnel'): [(7, 'AA', True, True, False), (8, 'B', True, False, False)],
            ('main', 'D', ''): [(1, 'A', False, False, True), (2, 'B', False, False, True)],
        }
        for (column, client, option), procs in expected.items():
            what = f'use of column {column} by client {client}{option.strip() and " " + option.strip()}'
            try:
                d = rpcgen.parse(case, HEAD + f'client\t{client}\nuse\tfam.idl\t{column}{option}\n3\tZ\t-\n')
                got = [(p.opnum, p.name, p.method, p.hand, p.tunnel) for p in d.procedures[:2]]
                if got != procs:
                    failures.append(f'{what}: {got}, wanted {procs}')
                if d.client != client or d.procedures[2].family != 'f' or d.procedures[0].comments != ['// A comment.']:
                    failures.append(f'{what}: the includer\'s client, the family or the comment not kept')
            except rpcgen.DescriptionError as e:
                failures.append(f'{what}: refused "{e}"')
        # A procedure that the including interface does not carry: the
        # family's client declares its method alone (with the comment above
        # it), another client neither the method nor the comment.
        with open(family, 'w') as f:
            f.write('numbers\tmain\tother\nclient\tC\nfamily\tf\t0\t_X_\n// Alone.\n-/4\tM\tin LONG value, out DWORD answer\thand\n'
                    '// Both.\n5/6\tN\t-\n')
        for client, methods in (('C', [('M', ['// Alone.'])]), ('D', [])):
            what = f'a method alone, client {client}'
            try:
                d = rpcgen.parse(case, HEAD + f'client\t{client}\nuse\tfam.idl\tmain\n')
                got = [(p.name, p.comments) for p in d.methodsOnly]
                if got != methods or [(p.opnum, p.name, p.comments) for p in d.procedures] != [(5, 'N', ['// Both.'])]:
                    failures.append(f'{what}: methods {got}, procedures '
                                    f'{[(p.opnum, p.name, p.comments) for p in d.procedures]}')
                decls = rpcgen.gen_client_decls(rpcgen.with_methods_only(d))
                if (client == 'C') != ('long M(LONG value, DWORD* answer);' in decls):
                    failures.append(f'{what}: declarations {decls!r}')
            except rpcgen.DescriptionError as e:
                failures.append(f'{what}: refused "{e}"')

        # methods: the named procedures of the description beside, as
        # hand-written methods of this description's client.
        with open(family, 'w') as f:
            f.write(HEAD + '// Its comment.\n1\tA\tin LONG value, out DWORD answer\n2\tB\tin text name\tnotoken\n')
        try:
            d = rpcgen.parse(case, HEAD + 'client\tC\nmethods\tfam.idl\tB A\n')
            got = [(p.name, p.hand, p.opnum, p.comments) for p in d.methodsOnly]
            if got != [('B', True, 2, []), ('A', True, 1, ['// Its comment.'])] or d.procedures:
                failures.append(f'methods: {got}, procedures {[p.name for p in d.procedures]}')
            decls = rpcgen.gen_client_decls(rpcgen.with_methods_only(d))
            if 'long A(LONG value, DWORD* answer);' not in decls or 'long B(const char* name);' not in decls:
                failures.append(f'methods: declarations {decls!r}')
            if 'long' in rpcgen.gen_client_defs(rpcgen.with_methods_only(d), 'c.h'):
                failures.append('methods: a definition of a hand-written method')
        except rpcgen.DescriptionError as e:
            failures.append(f'methods: refused "{e}"')
    return failures


if __name__ == '__main__':
    sys.exit(main())
