#!/usr/bin/env python3
"""The build's links and folders against the layer table (tools/layers.tsv).

  check_links.py ROOT TABLE LINKS SOURCES

TABLE has one row per library or program: its name, what it is for, and the
libraries it may use, separated by spaces (NAME(headers): include only).
LINKS is what the build links (layers_links.tsv in the build folder): one
line a target, with its type and the targets it links or compiles the
objects of.  SOURCES is layers_sources.tsv (name, source folder, sources).

A row's links are the rows its target reaches through targets that are no
row (a shared library made of layers, NAME_private for the private copy of
NAME).  Each link must be one its row names; each library its row names
must be reached through its links, the rows' links in turn, and have its
row above (the table is in layer order, lowest first).  And a folder
of the tree holds the sources of one library at most (a program beside
it), and a library's sources are in one folder.  Prints each difference and
exits 1 if there is one."""
import os
import sys


def read_table(path):
    uses, headers = {}, {}
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        fields = line.split('\t')
        names = fields[2].split() if len(fields) > 2 else []
        uses[fields[0]] = [n for n in names if not n.endswith('(headers)')]
        headers[fields[0]] = {n.removesuffix('(headers)') for n in names if n.endswith('(headers)')}
    return uses, headers


def read_links(path):
    types, links = {}, {}
    for line in open(path, encoding='utf-8'):
        name, kind, items = (line.rstrip('\n').split('\t') + ['', ''])[:3]
        types[name] = kind
        links[name] = items.split()
    return types, links


def row_links(name, rows, links):
    """The rows the target name reaches through targets that are no row."""
    found, seen, pending = [], set(), list(links.get(name, []))
    while pending:
        target = pending.pop(0)
        if target in seen:
            continue
        seen.add(target)
        row = target.removesuffix('_private') if target.removesuffix('_private') in rows else target
        if row in rows:
            if row != name and row not in found:
                found.append(row)
        else:
            pending.extend(links.get(target, []))
    return found


def link_differences(uses, headers, links):
    direct = {name: row_links(name, uses, links) for name in uses}
    reached = {}

    def reach(name):
        if name not in reached:
            reached[name] = set()
            for other in direct[name]:
                reached[name] |= {other} | reach(other)
        return reached[name]

    found = []
    order = list(uses)
    for name in uses:
        for other in uses[name] + sorted(headers[name]):
            if other in uses and order.index(other) > order.index(name):
                found.append(f'{name} uses {other}, whose row comes after it')
        if name not in links:
            found.append(f'{name}: no target of the build links it')
            continue
        for other in direct[name]:
            if other in headers[name]:
                found.append(f'{name} links {other}, whose headers only its row lets it use')
            elif other not in uses[name]:
                found.append(f'{name} links {other}, which its row does not name')
        for other in uses[name]:
            if other not in reach(name):
                found.append(f'{name}\'s row names {other}, which its links do not reach')
    return found


def folder_differences(root, uses, types, sources_path):
    base = os.path.dirname(os.path.abspath(sources_path))
    folders_of, libraries_in = {}, {}
    for line in open(sources_path, encoding='utf-8'):
        name, folder, sources = (line.rstrip('\n').split('\t') + ['', ''])[:3]
        if name not in uses or types.get(name) == 'EXECUTABLE':
            continue
        for source in filter(None, sources.split(';')):
            full = os.path.normpath(os.path.join(base, folder, source))
            rel = os.path.relpath(full, root).replace(os.sep, '/')
            if rel.startswith('../') or '/' not in rel:
                continue  # generated, or outside the tree
            top = rel.split('/')[0]
            folders_of.setdefault(name, set()).add(top)
            libraries_in.setdefault(top, set()).add(name)
    found = []
    for folder, names in sorted(libraries_in.items()):
        if len(names) > 1:
            found.append(f'{folder}/ holds the sources of {", ".join(sorted(names))}: one library a folder')
    for name, folders in sorted(folders_of.items()):
        if len(folders) > 1:
            found.append(f'{name} has its sources in {", ".join(f + "/" for f in sorted(folders))}: one folder a library')
    return found


def main():
    if len(sys.argv) != 5:
        print(__doc__.split('\n\n')[1])
        return 2
    root, table, links_path, sources = os.path.abspath(sys.argv[1]), *sys.argv[2:]
    uses, headers = read_table(table)
    types, links = read_links(links_path)
    found = link_differences(uses, headers, links) + folder_differences(root, uses, types, sources)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
