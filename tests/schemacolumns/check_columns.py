#!/usr/bin/env python3
"""Every column argument of the table object's operations in the tree's
sources names its column: by the generated enumeration (SiteCol::Name), or
by a value found at run time (a variable, a lookup).  A bare index, an
integer literal or a constant of the file's own (kSiteName, SITE_NAME), is
refused: the columns are named once, in the schema.  Prints each refused
argument as "path:line: Operation(...): column argument ..." and exits 1 if
there is one.  Left out: the statement builder's own tests, which call it by
index on purpose, invalid indexes among them, and this check's own folder
with its planted files."""
import os
import re
import sys

# The C++ reading shared with the tree's other checkers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
from cxx_source import LITERAL, strip_comments  # noqa: E402

SOURCES = ('.cpp', '.h', '.hpp', '.inc')
SKIPPED = {'.git'}
# Folders and files below the root left out, as paths from the root.
EXEMPT = {
    'tests/sqlbuilder',
    'tests/dbschema/sql_table_test.cpp',
    'tests/schemacolumns',
}

# Operation: {argument count: positions of its column arguments}.  A
# position 'target?' marks the two-argument SetSelect, whose column is the
# first argument when the second is a target, else the second.
OPERATIONS = {
    'SetSelect': {2: 'target?', 3: (1,), 4: (1,)},
    'AddToWhere': {4: (1,), 5: (1, 4)},
    'AddNullToWhere': {3: (1,)},
    'AddToWhereWithBitMask': {6: (1,)},
    'AddComplexToWhere': {2: (0,), 3: (1,)},
    'AddComplexToWhereWithTZ': {3: (0, 2), 4: (1, 3)},
    'AddToUpdate': {2: (0,)},
    'AddToUpdateWithBitMask': {4: (1,)},
    'AddNullToUpdate': {2: (1,)},
    'AddToOrderBy': {1: (0,), 3: (1,)},
    'AddToGroupBy': {1: (0,), 2: (1,)},
    'GetRow': {4: (1,), 5: (2,)},
    'Update': {5: (2,)},
    'SetSelectForAggregate': {4: (2,)},
    'SetSelectToCount': {4: (1,)},
    'SetSelectToTotal': {5: (1,)},
    'SetSelectAndExecuteForMax': {5: (2,)},
    'SetSelectAndExecuteForMin': {5: (2,)},
    'IsValidColumnIndex': {1: (0,), 2: (1,)},
    'GetColumnName': {1: (0,), 2: (1,)},
    'GetFieldLength': {1: (0,), 2: (1,)},
    'GetFieldType': {1: (0,), 2: (1,)},
    'GetFieldAttributes': {1: (0,), 2: (1,)},
    'GetFieldByteOffset': {1: (0,), 2: (1,)},
    'GetFieldReferencesFKTableIndex': {1: (0,)},
    'GetFieldReferencesFKColumnIndex': {1: (0,)},
    'SiteVisibilityFilter': {7: (1,)},
    'GetSonvaleDefaultUniqueId': {5: (2,)},
    # The job list query's total of a job column.
    'TotalJobs': {5: (1,)},
}
CALL = re.compile(r'(?:\.|->|\b)(' + '|'.join(OPERATIONS) + r')\s*\(')
DECLARATION = re.compile(r'\b(int|long|void|bool|SqlColumn<\w*>|ZAVDB_API)\s+(\w+::)?$')
NAMED = re.compile(r'\b\w+Col::\w+')
NUMBER = re.compile(r'(?<![\w.])\d')
CONSTANT = re.compile(r'(?<![\w:.>])(k[A-Z]\w*|[A-Z][A-Z0-9]*_[A-Z0-9_]+)\b')
TARGET = re.compile(r'^(&|nullptr\b|static_cast\b|reinterpret_cast\b)|\.|->|\[')


def arguments(text, start):
    """The top-level arguments of the call whose '(' is at start."""
    depth = 0
    args, current = [], []
    i = start
    while i < len(text):
        ch = text[i]
        if ch in '"\'':
            m = LITERAL.match(text, i)
            j = m.end() if m else i + 1
            current.append(text[i:j])
            i = j
            continue
        if ch in '([{':
            depth += 1
            if depth > 1:
                current.append(ch)
        elif ch in ')]}':
            depth -= 1
            if depth == 0:
                args.append(''.join(current).strip())
                return args
            current.append(ch)
        elif ch == ',' and depth == 1:
            args.append(''.join(current).strip())
            current = []
        else:
            current.append(ch)
        i += 1
    return None


def bare(argument):
    """Why the argument is no named column, or None when it is fine."""
    rest = LITERAL.sub('""', NAMED.sub('', argument))
    if NUMBER.search(rest):
        return 'a literal index'
    m = CONSTANT.search(rest)
    if m:
        return f'the constant {m.group(1)}'
    return None


def check_text(rel, text):
    found = []
    text = strip_comments(text)
    for m in CALL.finditer(text):
        before = text[max(0, m.start() - 40):m.start() + (1 if text[m.start()] in '.-' else 0)]
        if text[m.start()] not in '.-' and DECLARATION.search(before):
            continue  # a declaration or definition, not a call
        args = arguments(text, m.end() - 1)
        if args is None or args == ['']:
            continue
        positions = OPERATIONS[m.group(1)].get(len(args))
        if positions is None:
            continue
        if positions == 'target?':
            positions = (0,) if TARGET.search(args[1]) else (1,)
        for p in positions:
            if args[p].startswith('"'):
                continue  # the text form of the clause
            why = bare(args[p])
            if why:
                line = text.count('\n', 0, m.start()) + 1
                found.append(f'{rel}:{line}: {m.group(1)}(...): column argument "{args[p]}" is {why}, '
                             f'not a named column')
    return found


def violations(root):
    found = []
    for dirpath, dirs, files in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == '.':
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith('build'))
        else:
            dirs[:] = sorted(d for d in dirs
                             if os.path.join(rel_dir, d).replace(os.sep, '/') not in EXEMPT)
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            if rel in EXEMPT:
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                found += check_text(rel, f.read())
    return found


def main():
    if len(sys.argv) != 2:
        print('usage: check_columns.py ROOT')
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
