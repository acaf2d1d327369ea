#!/usr/bin/env python3
"""A procedure of a described interface is stated in its description only:
outside the descriptions (rpc/*.idl, autoupgrade/au_interface.idl) no source of the tree writes a tunnel
descriptor table, an enum of procedure numbers, a declaration of a main
interface's client method, or a client method whose body is no more than
the one call of its procedure.  Prints each such statement and exits 1 if
there is one."""
import os
import re
import sys

FOLDERS = ('rpc', 'rpcrt', 'testserver', 'dbclient', 'autoupgrade', 'framework', 'joblist', 'watcher')
TUNNEL_TABLE = re.compile(r'\bZavTunnelDescriptor\s+\w+\s*\[\s*\]\s*=')
OPNUM_ENUM = re.compile(r'\benum\s+ServerMainOpnum\b')
ONE_CALL = re.compile(r'^long\s+CServerRpcConnection::(\w+)\(([^)]*)\)\s*\{\s*return\s+Call\(\s*kOp\w+((?:\s*,\s*p\d+)*)\s*\);\s*\}',
                      re.M)


def described_methods(root):
    names = set()
    with open(os.path.join(root, 'rpc', 'main_interface.idl'), encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if not fields[0].isdigit() or len(fields) < 3:
                continue
            options = fields[3] if len(fields) > 3 else ''
            if 'nomethod' in options.split():
                continue
            m = re.search(r'\bmethod\((\w+)\)', options)
            names.add(m.group(1) if m else fields[1])
            m = re.search(r'\balso\((\w+),', options)
            if m:
                names.add(m.group(1))
    return names


def main():
    root = sys.argv[1]
    methods = described_methods(root)
    found = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp', '.inc')):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for pattern, what in ((TUNNEL_TABLE, 'a tunnel descriptor table'),
                                      (OPNUM_ENUM, "the main interface's procedure numbers")):
                    for m in pattern.finditer(text):
                        found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: {what}')
                for m in ONE_CALL.finditer(text):
                    n = len([a for a in m.group(2).split(',') if a.strip()])
                    if re.sub(r'\s', '', m.group(3)) == ''.join(f',p{i}' for i in range(1, n + 1)):
                        found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: '
                                     f'{m.group(1)} is one call of its procedure')
                if rel == 'rpc/server_rpc_connection.h':
                    for m in re.finditer(r'^\s*long\s+(\w+)\(', text, re.M):
                        if m.group(1) in methods:
                            found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: '
                                         f'{m.group(1)} declared by hand')
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
