#!/usr/bin/env python3
"""Every include of the tree's own headers, in either form ("..." or <...>),
against the table of which library may include which (tools/layers.tsv).
A quoted include is looked for beside the including file first, as the
compiler does ("page.h", "../ui/x.h"), then from the tree's top.

  check_includes.py ROOT TABLE SOURCES

TABLE has one row per library (a target of the build): its name, what it
is for, and the libraries whose headers its sources may include (besides
its own), separated by spaces; NAME(headers) also counts as NAME here.  SOURCES says which
files each library compiles, one line a library: its name, its source
folder and its sources (separated by ';'), as the build writes it
(layers_sources.tsv in the build folder).

A source belongs to the libraries that compile it.  A header goes with the
source of its name beside it; any other file of a folder (a header of its
own, a file no library of the table compiles, a header the build
generates) goes with the folder's lowest library, the one every other
library of the folder may include, so it may include only what that one
may.  Prints each include the table does not allow and exits 1 if there is
one."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = ('.cpp', '.c', '.h', '.hpp', '.inc')


class TableError(Exception):
    pass


def read_table(path):
    allowed = {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        fields = line.split('\t')
        if fields[0] in allowed:
            raise TableError(f'{path}:{number}: {fields[0]} has a second row')
        uses = fields[2].split() if len(fields) > 2 else []
        allowed[fields[0]] = {u.removesuffix('(headers)') for u in uses}
    for name, may in allowed.items():
        for other in sorted(may - set(allowed)):
            raise TableError(f'{path}: {name} may include {other}, which has no row')
    return allowed


def read_sources(path, root, allowed):
    """The files of the tree each library compiles: {relative path: {library}}."""
    owners = {}
    base = os.path.dirname(os.path.abspath(path))
    seen = set()
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line:
            continue
        name, folder, sources = (line.split('\t') + ['', ''])[:3]
        if name not in allowed:
            raise TableError(f'{path}: {name} has no row in the table')
        seen.add(name)
        folder = os.path.join(base, folder)
        for source in filter(None, sources.split(';')):
            full = os.path.normpath(os.path.join(folder, source))
            rel = os.path.relpath(full, root).replace(os.sep, '/')
            if rel.startswith('../') or not rel.endswith(SOURCES) or not os.path.isfile(full):
                continue  # generated, or outside the tree
            owners.setdefault(rel, set()).add(name)
    for name in sorted(set(allowed) - seen):
        raise TableError(f'{path}: the table\'s {name} is not among the sources')
    return owners


def lowest_libraries(owners, allowed):
    """Each folder's lowest library: the one every other library compiling
    a source of the folder may include."""
    by_folder = {}
    for rel, names in owners.items():
        by_folder.setdefault(rel.split('/')[0], set()).update(names)
    lowest = {}
    for folder, names in sorted(by_folder.items()):
        candidates = [n for n in sorted(names) if all(n == o or n in allowed[o] for o in names)]
        if len(candidates) != 1:
            raise TableError(f'{folder}/: no one lowest library among {", ".join(sorted(names))}')
        lowest[folder] = candidates[0]
    return lowest


def libraries_of(rel, owners, lowest):
    if rel in owners:
        return owners[rel]
    stem, ext = os.path.splitext(rel)
    if ext in ('.h', '.hpp', '.inc'):
        for source_ext in ('.cpp', '.c'):
            if stem + source_ext in owners:
                return owners[stem + source_ext]
    return {lowest[rel.split('/')[0]]}


def included_header(root, rel, form, name):
    """The tree's file an include of the file rel names, as the compiler
    finds it, or None: a quoted name beside the including file first
    ("page.h", "../ui/x.h"), else (either form) from the tree's top; <...>
    from the top only when the tree has the file (else it is the system's of
    that name)."""
    if form == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(rel), name)).replace(os.sep, '/')
        if not beside.startswith('../') and os.path.isfile(os.path.join(root, beside)):
            return beside
    if '/' not in name:
        return None
    header = os.path.normpath(name).replace(os.sep, '/')
    if form == '<' and not os.path.isfile(os.path.join(root, header)):
        return None
    return header


def violations(root, allowed, owners):
    lowest = lowest_libraries(owners, allowed)
    found = []
    for folder in sorted(lowest):
        for dirpath, dirnames, files in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                mine = libraries_of(rel, owners, lowest)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        header = m and included_header(root, rel, m.group(1), m.group(2))
                        if not header or header.split('/')[0] not in lowest:
                            continue
                        theirs = libraries_of(header, owners, lowest)
                        for lib in sorted(mine):
                            may = allowed[lib] | {lib}
                            if not theirs & may:
                                found.append(f'{rel}:{number}: includes {header} of {"/".join(sorted(theirs))} '
                                             f'({lib} may include: {", ".join(sorted(allowed[lib])) or "nothing"})')
    return found


def main():
    if len(sys.argv) != 4:
        print(__doc__.split('\n\n')[1])
        return 2
    root, table, sources = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    try:
        allowed = read_table(table)
        owners = read_sources(sources, root, allowed)
        found = violations(root, allowed, owners)
    except TableError as e:
        print(e)
        return 1
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
