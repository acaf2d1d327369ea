#!/usr/bin/env python3
"""Checks the test server's handler slots of one RPC interface description
(read by tools/rpcgen.py's parser): every procedure the test server answers
has its slot filled in one of the handler sources given, and one marked
unanswered is filled in none.  Prints each procedure at fault with the
description's line and exits 1 if there is one; writes the stamp file when
every slot is as described."""
import argparse
import re
import sys

import rpcgen
from cxx_source import strip_comments
from generated_file import write_if_changed as write


def loop_body(text, start):
    """The body of the loop whose header ends at start: its braced block, or
    its one statement up to the semicolon outside any brackets."""
    i = start
    while i < len(text) and text[i].isspace():
        i += 1
    braced = i < len(text) and text[i] == '{'
    depth = 0
    j = i
    while j < len(text):
        ch = text[j]
        if ch in '"\'':
            # Skip a literal, escapes and all: its brackets are not code.
            j += 1
            while j < len(text) and text[j] != ch:
                j += 2 if text[j] == '\\' else 1
        elif ch in '({[':
            depth += 1
        elif ch in ')}]':
            depth -= 1
            if braced and depth == 0:
                return text[i:j + 1]
        elif ch == ';' and depth == 0 and not braced:
            return text[i:j + 1]
        j += 1
    return text[i:]


def check_slots(d, sources):
    """Every procedure the test server answers has its slot filled in one of
    its handler sources (`h[kOpNAME] =`, whatever the handler assigned is,
    `Handle(h, ...)` with NAME's typed view, kOpNAME in the list of a loop that fills `h[op]`, or an argument of a
    family's AddXHandlers(h, ...)); one left unanswered on purpose is filled
    nowhere."""
    text = ''
    for path in sources:
        with open(path, encoding='utf-8') as f:
            text += strip_comments(f.read()) + '\n'
    filled = set(re.findall(r'\bh\[(\w+)\]\s*=(?!=)', text))
    ops = re.compile(r'\b' + d.opPrefix + r'\w+')
    for loop in re.finditer(r'for\s*\(\s*(?:const\s+)?\w+\s+(\w+)\s*:\s*\{([^}]*)\}\s*\)', text):
        body = loop_body(text, loop.end())
        slot = r'\bh\[\s*' + loop.group(1) + r'\s*\]'
        assigned = len(re.findall(slot + r'\s*=(?!=)', body))
        # A loop that reads the slot wraps the handler already there; only
        # one that fills it without reading it answers the procedures.
        if assigned and assigned == len(re.findall(slot, body)):
            filled.update(ops.findall(loop.group(2)))
    for call in re.finditer(r'\bAdd\w*Handlers\s*\(\s*h\s*,([^;]*)\);', text):
        filled.update(ops.findall(call.group(1)))
    # Handle(h, [..](const view::P& a) ...) and Handle<view::P>(h, ...) fill
    # the slot of procedure P.
    by_name = {proc.name: f'{d.opPrefix}{proc.op or proc.name}' for proc in d.procedures}
    typed = (r'\bHandle\s*(?:<\s*(?:\w+::)*(\w+)\s*>\s*\(\s*h\s*,'
             r'|\(\s*h\s*,\s*\[[^\]]*\]\s*\(\s*(?:const\s+)?(?:\w+::)*(\w+)\s*&)')
    for call in re.finditer(typed, text):
        name = call.group(1) or call.group(2)
        if name in by_name:
            filled.add(by_name[name])
    problems = []
    for proc in sorted(d.procedures, key=lambda p: p.opnum):
        named = f'{d.opPrefix}{proc.op or proc.name}' in filled
        if proc.unanswered and named:
            problems.append(f'{d.path}:{proc.line}: {proc.name} is marked unanswered, '
                            f'but a handler source fills its slot')
        elif not proc.unanswered and not named:
            problems.append(f'{d.path}:{proc.line}: {proc.name} has no handler slot in the test server '
                            f'(answer it, or mark it unanswered)')
    return problems


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('description')
    ap.add_argument('sources', nargs='+', metavar='SOURCE',
                    help="the test server's handler sources, each answered slot filled in one of them")
    ap.add_argument('--name', help='the name the description is known by in the messages', default=None)
    ap.add_argument('--stamp', help='written when every slot is as described')
    a = ap.parse_args(argv)
    try:
        d = rpcgen.parse(a.description)
        if a.name:
            d.path = a.name
        problems = check_slots(d, a.sources)
    except (rpcgen.DescriptionError, OSError) as e:
        print(f'check_slots: {e}', file=sys.stderr)
        return 1
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    if a.stamp:
        write(a.stamp, 'slots filled\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
