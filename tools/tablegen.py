#!/usr/bin/env python3
"""Turns a table kept as a data file into a constant C++ array.

Data file: one row a line, fields separated by tabs; '#' starts a comment
line; blank lines are skipped.  A field is either a quoted text with C escapes
("...", written in UTF-8, stored as Windows-1252 bytes; \\xNN gives a raw byte)
or a C++ expression copied as it stands (numbers, enumerators).

Output: a C++ source that includes the given header and defines
    TYPE NAME[] = { {field, field, ...}, ... };
    const std::size_t NAME_count = rows;
The header must declare NAME (extern) so that the definition has external
linkage.  Several data files may be given; their rows are joined in order.
With --sorted, the first field must be an integer id; rows are sorted by it,
a row that repeats another exactly is dropped, and two different rows with
one id are refused (string tables are searched by id).

The initialisers carry every brace the element type has, so that compilers'
missing-brace warnings stay quiet:
    --scalar        the element is not a record: each row is one value,
                    written without braces (a table of texts or numbers);
    --shape LAYOUT  the record holds array members: LAYOUT lists its members
                    in order, N for N plain fields and {N} for an array
                    member filled from N fields, e.g. 1,{12}; every row must
                    then have exactly the fields LAYOUT names.
"""
import argparse
import sys

from generated_file import write_if_changed

ESCAPES = {'n': 10, 'r': 13, 't': 9, '\\': 92, '"': 34, "'": 39, '0': 0, 'a': 7,
           'b': 8, 'f': 12, 'v': 11, '?': 63}


def parse_text(field, where):
    if len(field) < 2 or not field.endswith('"'):
        sys.exit(f"{where}: unterminated text {field!r}")
    body = field[1:-1]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            i += 1
            if i >= len(body):
                sys.exit(f"{where}: text ends in a backslash")
            e = body[i]
            if e == 'x':
                digits = body[i + 1:i + 3]
                if len(digits) != 2:
                    sys.exit(f"{where}: \\x needs two hex digits")
                out.append(int(digits, 16))
                i += 3
                continue
            if e not in ESCAPES:
                sys.exit(f"{where}: unknown escape \\{e}")
            out.append(ESCAPES[e])
            i += 1
            continue
        if c == '"':
            sys.exit(f"{where}: unescaped quote inside a text")
        try:
            out += c.encode('cp1252')
        except UnicodeEncodeError:
            sys.exit(f"{where}: {c!r} has no Windows-1252 form")
        i += 1
    return out


def c_literal(data):
    parts = ['"']
    for b in data:
        if b == 34:
            parts.append('\\"')
        elif b == 92:
            parts.append('\\\\')
        elif 32 <= b < 127 and b != 63:
            parts.append(chr(b))
        else:
            parts.append('\\%03o' % b)
    parts.append('"')
    return ''.join(parts)


def parse_shape(layout):
    """'1,{12}' -> [(1, False), (12, True)]: field counts, braced or not."""
    groups = []
    for part in layout.split(','):
        part = part.strip()
        braced = part.startswith('{') and part.endswith('}')
        digits = part[1:-1] if braced else part
        if not digits.isdigit() or int(digits) < 1:
            sys.exit(f"--shape: {part!r} is neither N nor {{N}}")
        groups.append((int(digits), braced))
    return groups


def initialiser(fields, scalar, shape, where):
    """The C++ initialiser of one row."""
    if scalar:
        if len(fields) != 1:
            sys.exit(f"{where}: a table of single values takes one field a row")
        return fields[0]
    if shape is None:
        return "{" + ", ".join(fields) + "}"
    wanted = sum(n for n, _ in shape)
    if len(fields) != wanted:
        sys.exit(f"{where}: {len(fields)} fields, the row's shape takes {wanted}")
    parts = []
    at = 0
    for n, braced in shape:
        group = ", ".join(fields[at:at + n])
        parts.append("{" + group + "}" if braced else group)
        at += n
    return "{" + ", ".join(parts) + "}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--include', required=True)
    ap.add_argument('--type', required=True)
    ap.add_argument('--name', required=True)
    ap.add_argument('--sorted', action='store_true')
    ap.add_argument('--scalar', action='store_true')
    ap.add_argument('--shape')
    ap.add_argument('--out', required=True)
    ap.add_argument('data', nargs='+')
    a = ap.parse_args()
    if a.scalar and a.shape:
        sys.exit("--scalar and --shape do not go together")
    shape = parse_shape(a.shape) if a.shape else None

    rows = []
    for data in a.data:
        with open(data, encoding='utf-8') as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip('\n').rstrip('\r')
                if not line.strip() or line.lstrip().startswith('#'):
                    continue
                where = f"{data}:{n}"
                fields = []
                for field in line.split('\t'):
                    if field.startswith('"'):
                        fields.append(c_literal(parse_text(field, where)))
                    else:
                        field = field.strip()
                        if not field:
                            sys.exit(f"{where}: empty field")
                        fields.append(field)
                if a.sorted:
                    try:
                        key = int(fields[0], 0)
                    except ValueError:
                        sys.exit(f"{where}: first field must be an integer id")
                    rows.append((key, where, fields))
                else:
                    rows.append((0, where, fields))
    if a.sorted:
        rows.sort(key=lambda r: r[0])
        kept = []
        for key, where, fields in rows:
            if kept and kept[-1][0] == key:
                if kept[-1][2] != fields:
                    sys.exit(f"{where}: id {key} already has another row at {kept[-1][1]}")
                continue
            kept.append((key, where, fields))
        rows = kept
    rows = [initialiser(r[2], a.scalar, shape, r[1]) for r in rows]
    names = ', '.join(d.split('/')[-1] for d in a.data)

    out = []
    out.append(f"// Generated by tools/tablegen.py from {names}; do not edit.\n")
    out.append(f'#include "{a.include}"\n#include <cstddef>\n\n')
    out.append(f"extern {a.type} {a.name}[];\nextern const std::size_t {a.name}_count;\n\n")
    out.append(f"{a.type} {a.name}[] = {{\n")
    for r in rows:
        out.append(f"    {r},\n")
    out.append("};\n")
    out.append(f"const std::size_t {a.name}_count = {len(rows)};\n")

    text = ''.join(out)
    text.encode('ascii')  # the generated sources are plain ASCII
    write_if_changed(a.out, text)


if __name__ == '__main__':
    main()
