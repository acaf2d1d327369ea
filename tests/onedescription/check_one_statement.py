#!/usr/bin/env python3
"""A procedure of a described interface is stated in its description only:
outside the descriptions (rpc/*.idl, autoupgrade/au_interface.idl,
testserver/*.idl) no source
of the tree writes a tunnel descriptor table, an interface's enum of
procedure numbers, a declaration of a described client method in its
client class's header, or a client method whose body is no more than the
one call of its procedure (comments are no statements).  Each interface's names (its opnums enum, client
class, call form and enumerator prefix) are read from its description.
Prints each such statement and exits 1 if there is one."""
import glob
import importlib.util
import os
import re
import sys

FOLDERS = ('rpc', 'rpcrt', 'testserver', 'dbclient', 'autoupgrade', 'framework', 'joblist', 'watcher')
TUNNEL_TABLE = re.compile(r'\bZavTunnelDescriptor\s+\w+\s*\[\s*\]\s*=')


def load_tool(root, name):
    tools = os.path.join(root, 'tools')
    sys.path.insert(0, tools)
    found = importlib.util.spec_from_file_location(name, os.path.join(tools, name + '.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Interface:
    """What the sources must not restate of one description."""

    def __init__(self, d, method_params):
        self.path = d.path
        self.enum = re.compile(r'\benum\s+' + re.escape(d.opnumEnum) + r'\b')
        self.client = d.client
        # Each described method's name and parameter types: a hand-written
        # overload with other types is no restatement.
        self.methods = set()
        for p in d.procedures + d.methodsOnly:
            if p.method:
                self.methods.add((p.methodName or p.name, param_types(method_params(p))))
                if p.also:
                    self.methods.add((p.also[0], param_types(method_params(p, p.also[1:]))))
        self.one_call = None
        if d.client:
            call = r'\s*'.join(re.escape(part) for part in re.split(r'\s+', d.call.strip()))
            self.one_call = re.compile(r'^long\s+' + re.escape(d.client) + r'::(\w+)\(([^)]*)\)\s*\{\s*return\s+' +
                                       call + r'\s*' + re.escape(d.opPrefix) + r'\w+((?:\s*,\s*p\d+)*)\s*\);\s*\}',
                                       re.M)
        self.class_decl = re.compile(r'\bclass\s+(?:\w+\s+)?' + re.escape(d.client) + r'\b[^;{]*\{') if d.client else None


def param_types(params):
    """The types of a C++ parameter list, each without its name."""
    types = []
    for p in params.split(','):
        p = re.sub(r'\s+', ' ', p.strip())
        if not p:
            continue
        p = re.sub(r'\s*\*\s*', '* ', p)
        words = p.split(' ')
        types.append(' '.join(words[:-1]).replace('* ', '*').strip() if len(words) > 1 else p)
    return tuple(types)


def sources(root, strip_comments):
    """Each source's path and text, its comments blanked out (its lines kept)."""
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(('.h', '.cpp', '.inc')):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding='utf-8', errors='replace') as f:
                        yield os.path.relpath(path, root).replace(os.sep, '/'), strip_comments(f.read())


def line_of(text, at):
    return text.count('\n', 0, at) + 1


def main():
    root = sys.argv[1]
    rpcgen = load_tool(root, 'rpcgen')
    cxx_source = load_tool(root, 'cxx_source')
    descriptions = sorted(glob.glob(os.path.join(root, 'rpc', '*.idl'))) + [
        os.path.join(root, 'autoupgrade', 'au_interface.idl')] + sorted(
        glob.glob(os.path.join(root, 'testserver', '*.idl')))
    # A family file is read through the descriptions that use it.
    descriptions = [p for p in descriptions if not is_family_file(p)]
    interfaces = []
    for path in descriptions:
        d = rpcgen.parse(path)
        d.path = os.path.relpath(path, root)
        interfaces.append(Interface(d, rpcgen.method_params))
    found = []
    clients_seen = set()
    for rel, text in sources(root, cxx_source.strip_comments):
        for m in TUNNEL_TABLE.finditer(text):
            found.append(f'{rel}:{line_of(text, m.start())}: a tunnel descriptor table')
        for i in interfaces:
            for m in i.enum.finditer(text):
                found.append(f'{rel}:{line_of(text, m.start())}: the procedure numbers of {i.path}')
            if i.one_call:
                for m in i.one_call.finditer(text):
                    n = len([a for a in m.group(2).split(',') if a.strip()])
                    if re.sub(r'\s', '', m.group(3)) == ''.join(f',p{k}' for k in range(1, n + 1)):
                        found.append(f'{rel}:{line_of(text, m.start())}: {m.group(1)} is one call of its '
                                     f'procedure of {i.path}')
            if rel.endswith('.h') and i.class_decl:
                for c in i.class_decl.finditer(text):
                    clients_seen.add(i.client)
                    body = class_body(text, c.end() - 1)
                    for m in re.finditer(r'^\s*(?:\w+\s+)?long\s+(\w+)\(([^)]*)\)', body, re.M):
                        if (m.group(1), param_types(m.group(2))) in i.methods:
                            found.append(f'{rel}:{line_of(text, c.end() - 1 + m.start())}: {m.group(1)} of '
                                         f'{i.path} declared by hand')
    for i in interfaces:
        if i.client and i.client not in clients_seen:
            found.append(f'{i.path}: no header declares its client class {i.client}')
    for line in found:
        print(line)
    return 1 if found else 0


def is_family_file(path):
    with open(path, encoding='utf-8') as f:
        return any(line.startswith('numbers\t') for line in f)


def class_body(text, brace):
    """The text of the braced block that opens at text[brace]."""
    depth = 0
    for j in range(brace, len(text)):
        if text[j] == '{':
            depth += 1
        elif text[j] == '}':
            depth -= 1
            if depth == 0:
                return text[brace:j + 1]
    return text[brace:]


if __name__ == '__main__':
    sys.exit(main())
