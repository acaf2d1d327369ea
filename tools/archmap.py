#!/usr/bin/env python3
"""Writes ARCHITECTURE.md, the map of the tree, or checks it.

  archmap.py (--write | --check) MAP ROOT BUILD

ROOT is the source tree, BUILD a configured build folder of it (Ninja).  The
map has one line per library and program of the layer table
(ROOT/tools/layers.tsv) in its order, with its folder (where the build
compiles its sources, BUILD/layers_sources.tsv), its purpose and what it may
use; then one line per other folder of ROOT (ROOT/tools/folders.tsv); then
the files the build's generators write: every custom command of
BUILD/build.ninja that runs a script of ROOT/tools/ on data of the tree (the
tests' own fixtures and the check stamps aside), with its data files and
outputs.  A folder of ROOT in neither table fails.

--check exits 1, naming each folder, library and generated file the map
lacks, when MAP is not what --write writes."""
import os
import sys

HEAD = """# Architecture

Written by `tools/archmap.py` from `tools/layers.tsv`, `tools/folders.tsv`
and the build's generators; a test (`Map.isCurrent`) fails when it is out of
date.  To write it again, from a configured build folder `BUILD`:
`python3 tools/archmap.py --write ARCHITECTURE.md . BUILD`.

## Libraries and programs, lowest first

Each line: the folder, the library (or program) built from it, what it is
for, and the libraries below it that it may use.  The layers point one way:
a library includes and links only what its line names (the build links it
so, and the Layers tests check every include and link against
`tools/layers.tsv`).  One folder holds one library (a program may stand
beside it).

"""

OTHERS = """
## The other folders

"""

GENERATED = """
## Generated files

Written at build time into the build folder; each line: the tool, the data
it reads, the files it writes.

"""


class MapError(Exception):
    pass


def read_rows(path, columns):
    rows = []
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line.strip() and not line.startswith('#'):
            rows.append((line.split('\t') + [''] * columns)[:columns])
    return rows


def library_folders(root, sources_path):
    """{target: its sources' top folder} from layers_sources.tsv."""
    base = os.path.dirname(os.path.abspath(sources_path))
    folders = {}
    for name, folder, sources in read_rows(sources_path, 3):
        for source in filter(None, sources.split(';')):
            rel = os.path.relpath(os.path.normpath(os.path.join(base, folder, source)), root)
            if not rel.startswith('..') and os.sep in rel:
                folders.setdefault(name, set()).add(rel.split(os.sep)[0])
    return folders


def ninja_split(text):
    """The paths of a ninja build line, unescaped."""
    paths, current, i = [], '', 0
    while i < len(text):
        c = text[i]
        if c == '$' and i + 1 < len(text):
            current += text[i + 1]
            i += 2
            continue
        if c == ' ':
            if current:
                paths.append(current)
            current = ''
        else:
            current += c
        i += 1
    if current:
        paths.append(current)
    return paths


def generated_files(root, ninja_path):
    """[(tool, data files, outputs)] of the build's custom commands that run
    a script of root/tools/ (paths that are not absolute are the build
    folder's)."""
    build = os.path.dirname(os.path.abspath(ninja_path))

    def full(path):
        return os.path.normpath(os.path.join(build, path))
    text = open(ninja_path, encoding='utf-8').read().replace('$\n', '')
    tools = os.path.join(root, 'tools') + os.sep
    found = []
    statement = None
    for line in text.split('\n'):
        if line.startswith('build '):
            statement = None
            outputs, _, rest = line[len('build '):].partition(': CUSTOM_COMMAND')
            if not _:
                continue
            outputs = ninja_split(outputs.split(' | ')[0])
            inputs = [full(i) for i in ninja_split(rest.split(' || ')[0].split(' | ')[0])]
            statement = (outputs, inputs)
        elif statement and line.startswith('  COMMAND = '):
            words = [full(w) for w in line.split()]
            tool = next((w for w in words if w.startswith(tools) and w.endswith('.py')), None)
            outputs, inputs = statement
            statement = None
            data = sorted(os.path.relpath(i, root) for i in inputs
                          if i.startswith(root + os.sep) and not i.startswith(tools))
            if not tool or not data or any(d.split(os.sep)[0] in ('tests', 'bench', 'fuzz') for d in data):
                continue
            outputs = [o for o in outputs if not o.endswith('.stamp')]
            if outputs:
                found.append((os.path.relpath(tool, root), data, sorted(outputs)))
    return sorted(found)


def tree_folders(root):
    return sorted(d for d in os.listdir(root)
                  if os.path.isdir(os.path.join(root, d)) and not d.startswith('.')
                  and not os.path.exists(os.path.join(root, d, 'CMakeCache.txt')))


def write_map(root, build):
    """The map's text, and its items: (what, name, the line that names it)."""
    rows = read_rows(os.path.join(root, 'tools', 'layers.tsv'), 3)
    others = read_rows(os.path.join(root, 'tools', 'folders.tsv'), 2)
    folders = library_folders(root, os.path.join(build, 'layers_sources.tsv'))
    text, items, placed = HEAD, [], set()
    for name, purpose, uses in rows:
        if len(folders.get(name, ())) != 1:
            raise MapError(f'{name}: its sources are in {len(folders.get(name, ()))} folders, not one')
        folder = next(iter(folders[name]))
        names = ', '.join(f'`{u[:-len("(headers)")]}` (headers only)' if u.endswith('(headers)') else f'`{u}`'
                          for u in uses.split()) or 'nothing'
        line = f'- `{folder}/` `{name}`: {purpose}.  Uses {names}.'
        if folder not in placed:
            items.append(('folder', folder + '/', f'- `{folder}/` '))
        placed.add(folder)
        items.append(('library', name, line))
        text += line + '\n'
    text += OTHERS
    for folder, purpose in others:
        line = f'- `{folder}/`: {purpose}.'
        placed.add(folder)
        items.append(('folder', folder + '/', line))
        text += line + '\n'
    for folder in tree_folders(root):
        if folder not in placed:
            raise MapError(f'{folder}/ is in neither tools/layers.tsv (as a library\'s folder) '
                           'nor tools/folders.tsv')
    text += GENERATED
    for tool, data, outputs in generated_files(root, os.path.join(build, 'build.ninja')):
        line = f'- `{tool}` from {", ".join(f"`{d}`" for d in data)}: {", ".join(f"`{o}`" for o in outputs)}'
        items.extend(('generated file', output, f'`{output}`') for output in outputs)
        text += line + '\n'
    return text, items


def missing(items, actual):
    """The items the map does not carry as it should."""
    lines = actual.split('\n')
    found = []
    for what, name, mark in items:
        if not any(line.startswith(mark) or (what == 'generated file' and mark in line) for line in lines):
            found.append(f'the map lacks the {what} {name}')
    return found


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ('--write', '--check'):
        print(__doc__.split('\n\n')[1])
        return 2
    mode, path, root, build = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4])
    try:
        text, items = write_map(root, build)
    except MapError as e:
        print(e)
        return 1
    if mode == '--write':
        temp = path + '.new'
        with open(temp, 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(temp, path)
        return 0
    actual = open(path, encoding='utf-8').read() if os.path.exists(path) else ''
    if actual == text:
        return 0
    for line in missing(items, actual):
        print(line)
    print(f'{path} is not what tools/archmap.py writes: run '
          f'python3 {os.path.abspath(__file__)} --write {path} {root} {build}')
    return 1


if __name__ == '__main__':
    sys.exit(main())
