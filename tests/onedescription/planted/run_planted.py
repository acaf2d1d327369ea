#!/usr/bin/env python3
"""The test server's handler slots against a planted interface: the planted
sources build as they stand; a procedure removed from the description fails
the compile of the handler that fills its slot, and a procedure added
without a handler (and not marked unanswered) fails the slots check, each
naming the procedure."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build(rpcgen, cxx, description_text, tmp):
    """Generates the planted opnums, checks the slots and compiles the
    handlers: (the step that failed or None, its output)."""
    desc = os.path.join(tmp, 'interface.idl')
    with open(desc, 'w') as f:
        f.write(description_text)
    handlers = os.path.join(tmp, 'handlers.cpp')
    shutil.copy(os.path.join(HERE, 'handlers.cpp'), handlers)
    steps = [
        ('generate', [sys.executable, rpcgen, desc, '--opnums', os.path.join(tmp, 'planted_opnums.h')]),
        ('slots', [sys.executable, rpcgen, desc, '--check-slots', handlers]),
        ('compile', [cxx, '-std=c++20', '-fsyntax-only', '-I', tmp, handlers]),
    ]
    for name, command in steps:
        r = subprocess.run(command, capture_output=True, text=True, timeout=100)
        if r.returncode != 0:
            return name, r.stdout + r.stderr
    return None, ''


def main():
    rpcgen, cxx = sys.argv[1], sys.argv[2]
    with open(os.path.join(HERE, 'interface.idl')) as f:
        planted = f.read()
    cases = [
        ('as planted', planted, None, None),
        ('Count removed from the description', planted.replace('1\tCount\tout DWORD\n', ''), 'compile',
         'kOpCount'),
        ('Extra added without a handler', planted + '3\tExtra\tin LONG\n', 'slots',
         'interface.idl:8: Extra has no handler slot'),
        ('Extra added and marked unanswered', planted + '3\tExtra\tin LONG\tunanswered\n', None, None),
        ('Hello marked unanswered but answered', planted.replace('0\tHello\tin LONG', '0\tHello\tin LONG\tunanswered'),
         'slots', 'Hello is marked unanswered'),
    ]
    failures = []
    for what, text, step, word in cases:
        with tempfile.TemporaryDirectory() as tmp:
            failed, output = build(rpcgen, cxx, text.replace('PLANTED_PROCEDURE_COUNT\t3',
                                                             'PLANTED_PROCEDURE_COUNT\t4'), tmp)
        if failed != step or (word and word not in output):
            failures.append(f'{what}: failed at {failed} (wanted {step} naming "{word}"): {output.strip()[:400]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
