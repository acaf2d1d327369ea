#!/usr/bin/env python3
"""The checkers' reading of C++ (tools/cxx_source.py): a comment is blanked
out, a literal is kept whole whatever it holds, and every character left
stays at its position and on its line."""
import sys

sys.path.insert(0, sys.argv[1])
from cxx_source import strip_comments  # noqa: E402

# (what, source, what is left of it)
CASES = [
    ('line comment', 'a; // b\nc;', 'a;     \nc;'),
    ('"//" in a string', 'f("//x"); // y', 'f("//x");     '),
    ('"/*" in a string', 's = "/*"; t = "*/";', 's = "/*"; t = "*/";'),
    ('escaped quote in a string', 's = "a\\" // b"; // c', 's = "a\\" // b";     '),
    ('quote as a character', "c = '\"'; // \"x\"", "c = '\"';       "),
    ('escaped quote as a character', "c = '\\''; /* ' */ d;", "c = '\\'';         d;"),
    ('block comment over lines', 'a /* x\ny */ b', 'a     \n     b'),
    ('"//" in a block comment', '/* // */ h[kOpA] = f;', '         h[kOpA] = f;'),
    ('"/*" in a line comment', '// a /* b\nh[kOpA] = f; // */', '         \nh[kOpA] = f;      '),
    ('block comment left open', 'a; /* b\nc', 'a;     \n '),
    ('slot in a comment', '// h[kOpA] = f;\nh[kOpB] = g;', '               \nh[kOpB] = g;'),
]


def main():
    failures = []
    for what, source, left in CASES:
        got = strip_comments(source)
        if got != left:
            failures.append(f'{what}: {source!r} became {got!r}, wanted {left!r}')
        elif len(got) != len(source) or [i for i, c in enumerate(got) if c == '\n'] != \
                [i for i, c in enumerate(source) if c == '\n']:
            failures.append(f'{what}: the positions or lines moved')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
