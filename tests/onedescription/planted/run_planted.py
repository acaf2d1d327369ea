#!/usr/bin/env python3
"""The test server's handler slots against a planted interface: the planted
sources build as they stand; a procedure removed from the description fails
the compile of the handler that fills its slot, and a procedure added
without a handler (and not marked unanswered) fails the slots check, each
naming the procedure, and leaves no stamp.  A handler source's ways of
filling a slot (a handler assigned as it is or made from a typed function)
are told apart from the ways that only wrap a handler already there."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build(rpcgen, check_slots, cxx, description_text, handlers_text, tmp):
    """Generates the planted opnums, checks the slots and compiles the
    handlers: (the step that failed or None, its output).  The slots check
    leaves its stamp exactly when it passes."""
    desc = os.path.join(tmp, 'interface.idl')
    with open(desc, 'w') as f:
        f.write(description_text)
    handlers = os.path.join(tmp, 'handlers.cpp')
    stamp = os.path.join(tmp, 'slots.stamp')
    with open(handlers, 'w') as f:
        f.write(handlers_text)
    steps = [
        ('generate', [sys.executable, rpcgen, desc, '--opnums', os.path.join(tmp, 'planted_opnums.h')]),
        ('slots', [sys.executable, check_slots, desc, handlers, '--stamp', stamp]),
        ('compile', [cxx, '-std=c++20', '-fsyntax-only', '-I', tmp, handlers]),
    ]
    for name, command in steps:
        r = subprocess.run(command, capture_output=True, text=True, timeout=100)
        if name == 'slots' and os.path.exists(stamp) != (r.returncode == 0):
            return 'stamp', f'rc {r.returncode}, stamp {"written" if os.path.exists(stamp) else "absent"}'
        if r.returncode != 0:
            return name, r.stdout + r.stderr
    return None, ''


HELLO = '    h[kOpHello] = [](void**) { return 0u; };\n'
# A filling loop, a wrapping one, a loop that names a slot but fills none,
# and a family's Add...Handlers and another call that takes the slots.
FILL_LOOP = '    for (uint16_t op : {kOpHello}) {\n        h[op] = [](void**) { return 0u; };\n    }\n'
WRAP_LOOP = ('    for (uint16_t op : {kOpHello, kOpCount}) {\n        Handler inner = h[op];\n'
             '        h[op] = [inner](void** a) { return inner ? inner(a) : 1u; };\n    }\n')
IDLE_THEN_FILL = ('    for (uint16_t op : {kOpHello}) (void)op;\n'
                  '    for (uint16_t op : {kOpCount}) h[op] = [](void**) { return 0u; };\n')
FAMILY = ('void AddGreetingHandlers(std::vector<Handler>& h, uint16_t hello)\n{\n'
          '    h[hello] = [](void**) { return 0u; };\n}\n\n')
OTHER = 'void Greet(std::vector<Handler>& h, uint16_t hello)\n{\n    h[hello] = [](void**) { return 0u; };\n}\n\n'
# A handler made from a function of the procedure's typed arguments.
TYPED_HELLO = ('    h[kOpHello] = Typed([](const planted_args::Hello& a) {\n'
               '        return a.p1 < 0 ? 1u : 0u;\n    });\n')
TYPED = ('namespace planted_args {\nstruct Hello {\n    int32_t p1;\n};\n}  // namespace planted_args\n\n'
         'template <class F>\nstruct ArgsOf;\ntemplate <class F, class A>\n'
         'struct ArgsOf<uint32_t (F::*)(const A&) const> {\n    using Type = A;\n};\n\n'
         'template <class F>\nHandler Typed(F f)\n{\n'
         '    using A = typename ArgsOf<decltype(&F::operator())>::Type;\n'
         '    return [f](void** args) { return f(*static_cast<const A*>(args[0])); };\n}\n\n')
FIRST = 'void AddPlantedHandlers'


def before_last_brace(source, text):
    """source with text put in at the end of its last function."""
    end = source.rindex('}')
    return source[:end] + text + source[end:]


def main():
    rpcgen, check_slots, cxx = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(os.path.join(HERE, 'interface.idl')) as f:
        planted = f.read()
    with open(os.path.join(HERE, 'handlers.cpp')) as f:
        handlers = f.read()
    if HELLO not in handlers or FIRST not in handlers:
        print('the planted handlers do not fill Hello as the cases expect')
        return 1
    no_hello = handlers.replace(HELLO, '')
    cases = [
        ('as planted', planted, handlers, None, None),
        ('Count removed from the description', planted.replace('1\tCount\tout DWORD count\n', ''), handlers, 'compile',
         'kOpCount'),
        ('Extra added without a handler', planted + '3\tExtra\tin LONG value\n', handlers, 'slots',
         'interface.idl:8: Extra has no handler slot'),
        ('Extra added and marked unanswered', planted + '3\tExtra\tin LONG value\tunanswered\n', handlers, None, None),
        ('Hello marked unanswered but answered', planted.replace('0\tHello\tin LONG value', '0\tHello\tin LONG value\tunanswered'),
         handlers, 'slots', 'Hello is marked unanswered'),
        ('Hello filled by a loop', planted, handlers.replace(HELLO, FILL_LOOP), None, None),
        ('Hello filled by a typed handler', planted, handlers.replace(HELLO, TYPED_HELLO).replace(FIRST, TYPED + FIRST),
         None, None),
        # The wrapping loop goes after every slot is filled, as a wrapper would.
        ('Hello only wrapped by a loop', planted, before_last_brace(no_hello, WRAP_LOOP), 'slots',
         'interface.idl:5: Hello has no handler slot'),
        ('Hello named by a loop that fills another slot', planted,
         no_hello.replace('    h[kOpCount]', IDLE_THEN_FILL + '    h[kOpCount]'), 'slots',
         'interface.idl:5: Hello has no handler slot'),
        ('Hello filled by a family', planted,
         no_hello.replace(FIRST, FAMILY + FIRST).replace('    h[kOpCount]', '    AddGreetingHandlers(h, kOpHello);\n'
                                                          '    h[kOpCount]'), None, None),
        ('Hello passed to a call that is no family', planted,
         no_hello.replace(FIRST, OTHER + FIRST).replace('    h[kOpCount]', '    Greet(h, kOpHello);\n    h[kOpCount]'),
         'slots', 'interface.idl:5: Hello has no handler slot'),
    ]
    failures = []
    for what, text, source, step, word in cases:
        with tempfile.TemporaryDirectory() as tmp:
            failed, output = build(rpcgen, check_slots, cxx,
                                   text.replace('PLANTED_PROCEDURE_COUNT\t3', 'PLANTED_PROCEDURE_COUNT\t4'),
                                   source, tmp)
        if failed != step or (word and word not in output):
            failures.append(f'{what}: failed at {failed} (wanted {step} naming "{word}"): {output.strip()[:400]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
