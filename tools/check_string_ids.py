#!/usr/bin/env python3
# Every string id of the programs' string tables names one text: two tables
# that give one id different texts would show one of them in the other's
# place.  Exits 1 and lists the ids that do.
import glob
import os
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
texts = {}
clashes = []
for path in sorted(glob.glob(os.path.join(folder, "*strings*.tsv"))):
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if not line[:1].isdigit():
                continue
            fields = line.rstrip("\n").split("\t")
            key, text = fields[0], fields[-1]
            seen = texts.setdefault(key, (text, os.path.basename(path)))
            if seen[0] != text:
                clashes.append(f"{key}: {seen[1]} {seen[0]} / {os.path.basename(path)} {text}")
for c in clashes:
    print(c)
sys.exit(1 if clashes else 0)
