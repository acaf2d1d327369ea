#!/usr/bin/env python3
"""The libraries a program needs (its ELF dynamic section, read with readelf)
hold no window toolkit: no wxWidgets, GTK or GDK library."""
import re
import subprocess
import sys

TOOLKIT = re.compile(r'^lib(wx_|gtk|gdk)')


def main():
    program = sys.argv[1]
    out = subprocess.run(['readelf', '-d', '-W', program], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', out)
    if not needed:
        print(f'{program}: no NEEDED entries read')
        return 1
    toolkit = [name for name in needed if TOOLKIT.match(name)]
    for name in toolkit:
        print(f'{program} needs {name}')
    return 1 if toolkit else 0


if __name__ == '__main__':
    sys.exit(main())
