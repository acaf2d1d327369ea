#!/usr/bin/env python3
"""Every #include "folder/..." of the tree's layer folders against the table
of allowed folder-to-folder includes (tools/layers.tsv).  Prints each include
the table does not allow and exits 1 if there is one."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')
SOURCES = ('.cpp', '.h', '.hpp', '.inc')


def read_table(path):
    allowed = {}
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        fields = line.split('\t')
        allowed[fields[0]] = set(fields[1:])
    return allowed


def violations(root, allowed):
    folders = {name for name in allowed if '/' not in name}
    found = []
    for folder in sorted(folders):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                may = allowed[folder] | allowed.get(rel, set()) | {folder}
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if m and m.group(1) in allowed and m.group(1) not in may:
                            found.append(f'{rel}:{number}: includes {m.group(1)}/ '
                                         f'({folder}/ may include: {", ".join(sorted(may - {folder})) or "nothing"})')
    return found


def main():
    root, table = sys.argv[1], sys.argv[2]
    allowed = read_table(table)
    for name in allowed:
        target = os.path.join(root, name)
        if not os.path.exists(target):
            print(f'{table}: {name} is not in the tree')
            return 1
    found = violations(root, allowed)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
