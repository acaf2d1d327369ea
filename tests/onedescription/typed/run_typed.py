#!/usr/bin/env python3
"""The test server's typed handlers against a planted interface: the planted
handlers build as they stand; a row changed in the description (a type, a
name, one parameter fewer, another record) fails the compile at the line of
the handler that reads it, and a parameter added elsewhere does not, since
every handler reads by name.  The slot check sees a slot that Handle fills
and misses one whose handler is gone."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build(tools, cxx, source_root, generated, description_text, handlers_text, tmp):
    """Generates the planted views, checks the slots and compiles the
    handlers: (the step that failed or None, its output)."""
    desc = os.path.join(tmp, 'interface.idl')
    with open(desc, 'w') as f:
        f.write(description_text)
    handlers = os.path.join(tmp, 'handlers.cpp')
    with open(handlers, 'w') as f:
        f.write(handlers_text)
    steps = [
        ('generate', [sys.executable, os.path.join(tools, 'rpcgen.py'), desc,
                      '--opnums', os.path.join(tmp, 'planted_opnums.h'), '--opnums-header', 'planted_opnums.h',
                      '--args', os.path.join(tmp, 'planted_args.h'), '--args-namespace', 'zav_planted_args']),
        ('slots', [sys.executable, os.path.join(tools, 'check_slots.py'), desc, handlers]),
        ('compile', [cxx, '-std=c++20', '-fsyntax-only', '-I', tmp, '-I', source_root, '-I', generated, handlers]),
    ]
    for name, command in steps:
        r = subprocess.run(command, capture_output=True, text=True, timeout=100)
        if r.returncode != 0:
            return name, r.stdout + r.stderr
    return None, ''


def line_of(text, marker):
    for n, line in enumerate(text.split('\n'), 1):
        if marker in line:
            return n
    raise SystemExit(f'the planted handlers have no line with "{marker}"')


def main():
    tools, cxx, source_root, generated = sys.argv[1:5]
    with open(os.path.join(HERE, 'interface.idl')) as f:
        planted = f.read()
    with open(os.path.join(HERE, 'handlers.cpp')) as f:
        handlers = f.read()

    def changed(old, new):
        if old not in planted:
            raise SystemExit(f'the planted description has no "{old}"')
        return planted.replace(old, new)

    greet = handlers[handlers.index('    Handle(h, [](const planted::Greet& a)'):handlers.index('    Handle(h, [](const planted::Fill& a)')]
    # (what changed, description, handlers, the step that fails, the line of
    # handlers.cpp the compiler names, or a word of the slot check's message)
    cases = [
        ('as planted', planted, handlers, None, None),
        ('a text becomes a number', changed('in text name', 'in LONG name'), handlers, 'compile',
         line_of(handlers, 'LengthOf(a.name)')),
        ('a parameter renamed', changed('in text name', 'in text title'), handlers, 'compile',
         line_of(handlers, 'LengthOf(a.name)')),
        ('one parameter fewer', changed(', out DWORD answer', ''), handlers, 'compile',
         line_of(handlers, 'a.answer =')),
        ("an array's elements of another type", changed('out DWORD[size_is(room)] values',
                                                        'out short[size_is(room)] values'), handlers, 'compile',
         line_of(handlers, 'for (DWORD& v : a.values)')),
        ('another record', changed('in _SQLLoginBlock align(4) login', 'in _ClientInfoBlock align(4) login'),
         handlers, 'compile', line_of(handlers, 'PortOf(a.login)')),
        ('a parameter added before the others', changed('in short kind', 'in DWORD extra, in short kind'),
         handlers, None, None),
        ("Greet's handler gone", planted, handlers.replace(greet, ''), 'slots', 'Greet has no handler slot'),
    ]
    failures = []
    for what, text, source, step, where in cases:
        with tempfile.TemporaryDirectory() as tmp:
            failed, output = build(tools, cxx, source_root, generated, text, source, tmp)
        if step == 'compile':
            named = re.search(r'handlers\.cpp:' + str(where) + r':\d+: error', output)
        else:
            named = where is None or where in output
        if failed != step or not named:
            failures.append(f'{what}: failed at {failed} (wanted {step} at {where}): {output.strip()[:600]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
