#!/usr/bin/env python3
"""The interface generator refuses a malformed description, naming its file
and the line at fault; a good one goes through the command line."""
import importlib.util
import os
import subprocess
import sys
import tempfile

HEAD = 'opnums\tOps\tOP_COUNT\t10\nfamily\tf\t0\t_X_\n'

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
    ('method and its also alike', '1\tA\tin LONG\tmethod(M) hand also(M, p1 int)\n', 3,
     'method M is already declared on line 3'),
    ('family restated with other flags', '1\tA\t-\nfamily\tf\tkGrowingList\t_X_\n', 4,
     'family f is restated with other flags or prefix than on line 2'),
    ('family restated with another prefix', 'family\tg\t0\t_G_\n1\tA\t-\nfamily\tf\t0\t_Y_\n', 5,
     'family f is restated'),
    ('no direction', '1\tA\tLONG\n', 3, 'in, out or inout'),
    ('unknown modifier', '1\tA\tin _R align(4) pack(2)\n', 3, 'unknown modifier'),
    ('bad alignment', '1\tA\tin _R align(3)\n', 3, 'unknown modifier'),
    ('record without alignment', '1\tA\tout _R\n', 3, 'needs align()'),
    ('record array without alignment', '1\tA\tin DWORD, out _R[p1]\n', 3, 'needs align()'),
    ('count names no parameter', '1\tA\tout uchar[p3], in DWORD\n', 3, 'not another parameter'),
    ('count names itself', '1\tA\tout DWORD[p1]\n', 3, 'not another parameter'),
    ('count is not a scalar', '1\tA\tin text, out uchar[p1]\n', 3, 'not a scalar'),
    ('out text without size', '1\tA\tout text\n', 3, 'needs a capacity or size'),
    ('in text with capacity', '1\tA\tin text(CAP)\n', 3, 'only inout text'),
    ('scalar with modifier', '1\tA\tin unique DWORD\n', 3, 'a scalar takes no modifier'),
    ('unknown option', '1\tA\t-\tfast\n', 3, 'unknown option'),
    ('unknown delivery flag', '1\tA\tout DWORD\tCounted(p1, 4, kFast)\n', 3, 'unknown delivery flag'),
    ('count of Counted is in only', '1\tA\tin DWORD\tCounted(p1, 4)\n', 3, 'not an out scalar'),
    ('tunnel order leaves one out', '1\tA\tin DWORD, in DWORD\ttunnel(p2)\n', 3, 'every parameter once'),
    ('tunnel order is the NDR order', '1\tA\tin DWORD, in DWORD\ttunnel(p1, p2)\n', 3, 'leave it out'),
    ('hand and nomethod', '1\tA\t-\thand nomethod\n', 3, 'hand and nomethod'),
    ('unbalanced options', '1\tA\tout DWORD\tCounted(p1, 4\n', 3, 'unbalanced'),
    ('procedure before a family', None, 2, 'before any family'),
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

    # The command line: a refused description exits 1 with its file and line
    # on stderr and writes nothing; a good one writes every file asked for.
    with tempfile.TemporaryDirectory() as tmp:
        bad = os.path.join(tmp, 'bad.idl')
        with open(bad, 'w') as f:
            f.write(HEAD + '1\tA\tin LONG\n2\tB\tsideways LONG\n')
        out = os.path.join(tmp, 'bad_opnums.h')
        r = subprocess.run([sys.executable, sys.argv[1], bad, '--opnums', out], capture_output=True, text=True)
        if r.returncode != 1 or f'{bad}:4:' not in r.stderr or os.path.exists(out):
            failures.append(f'command line, bad description: rc {r.returncode}, stderr "{r.stderr.strip()}"')
        good = os.path.join(tmp, 'good.idl')
        with open(good, 'w') as f:
            f.write(HEAD + 'client\tC\n1\tA\tin LONG, out DWORD\n')
        outs = {k: os.path.join(tmp, 'good_' + k.replace('-', '_')) for k in
                ('opnums', 'rows', 'client-types', 'client-decls', 'client-defs', 'slots')}
        args = [a for k, v in outs.items() for a in (f'--{k}', v)]
        r = subprocess.run([sys.executable, sys.argv[1], good] + args, capture_output=True, text=True)
        if r.returncode != 0 or not all(os.path.exists(v) for v in outs.values()):
            failures.append(f'command line, good description: rc {r.returncode}, stderr "{r.stderr.strip()}"')
        else:
            with open(outs['client-decls']) as f:
                if 'long A(LONG p1, DWORD* p2);' not in f.read():
                    failures.append('command line, good description: the declaration is not A(LONG, DWORD*)')
            with open(outs['opnums']) as f:
                if 'kOpA = 1,' not in f.read():
                    failures.append('command line, good description: no kOpA = 1')

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
