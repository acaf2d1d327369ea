#!/usr/bin/env python3
"""Turns the database schema, kept as data files, into the database library's
field-node tables, table arrays, fixed records and table classes.

Data files (tab-separated; '#' starts a comment line; blank lines skipped):

tables*.tsv   the indexed tables, in DB_TABLE_ENUM order, one a line:
                  index  table  database  field-nodes  columns  class-or-"-"  "display name"
nodes*.tsv    field-node tables.  A table opens with
                  nodes  NAME  COLUMNS  RECORD  BYTES-or-"-"  generated|common
              (COLUMNS is the stated count; BYTES the record size, "-" for
              the last column's end rounded up to 4; "common" when the record
              is defined in common/records.h, where it is asserted instead of
              generated), then one column a line:
                  No.  name  type  bytes  offset  attributes  refers-to  label
              refers-to is "Table.Column" or "-"; label a string id (0 none).
              Further lines inside a table:
                  overlap  A  B     columns A and B share their bytes
                  slot  NAME        NAME's slot differs from its type's width
                  member  NAME  EXPR  the member of a common record holding NAME
                  names-from  NODES   the names are those of NODES' columns,
                                      filled in when the library loads
checks*.tsv   assertions of records kept elsewhere against columns:
                  check  STRUCT  NODES  SHIFT
              then lines  COLUMN  MEMBER-EXPRESSION: the member lies at the
              column's offset + SHIFT and is as long as the column.

Refused (exit 1, "file:line: reason"): a gap in column numbers, a count that
differs from the stated one, a column past its record's end, an overlap that
is not declared, an unresolved reference, a second identity, a duplicate name,
an unknown type or a width that does not fit its type.

Output (--out-dir): schema_tables.h, schema_columns.h, schema_records.h,
schema_classes.h, schema_nodes.cpp, schema_classes.cpp.  schema_columns.h
holds one enum class of column indexes per field-node table, named after
its record without the underscore and "FixedRecord" (_SiteFixedRecord:
SiteCol::UniqueId), its members spelled as the record's.  --check-only only checks.  The
summary line names the columns the builder must treat specially.
"""
import argparse
import os
import re
import sys

from generated_file import write_if_changed

TYPES = {0: 'char', 1: 'int', 2: 'datetime', 3: 'image', 4: 'float', 6: 'identity', 7: 'int',
         8: 'tinyint', 9: 'smallint'}
WIDTH = {1: 4, 2: 16, 3: 16, 4: 8, 6: 4, 7: 4, 8: 1, 9: 2}
DATABASES = {'SonvOnline', 'SonvOffline', 'SonvUserConfig', 'SonvSystemConfig', 'SonvAudit'}
CXX_WORDS = {'delete', 'default', 'new', 'class', 'union', 'struct', 'int', 'char', 'float', 'double',
             'long', 'short', 'signed', 'unsigned', 'register', 'return', 'switch', 'case', 'this',
             'template', 'typename', 'private', 'public', 'protected', 'operator', 'friend', 'virtual'}
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


class SchemaError(Exception):
    pass


def fail(where, message):
    raise SchemaError(f'{where}: {message}')


def parse_int(text, where, what):
    try:
        return int(text, 0)
    except ValueError:
        fail(where, f'{what} {text!r} is not a number')


def rows_of(path):
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            yield f'{path}:{n}', line.split('\t')


class Column:
    def __init__(self, where, fields):
        if len(fields) != 8:
            fail(where, f'a column has 8 fields, not {len(fields)}')
        self.where = where
        self.no = parse_int(fields[0], where, 'column number')
        self.name = fields[1]
        self.type = parse_int(fields[2], where, 'type')
        self.length = parse_int(fields[3], where, 'length')
        self.offset = parse_int(fields[4], where, 'offset')
        self.attributes = parse_int(fields[5], where, 'attributes')
        self.refers = None if fields[6] == '-' else fields[6]
        self.label = parse_int(fields[7], where, 'label')
        self.foreign = (-1, -1)
        self.member = self.name


class Nodes:
    def __init__(self, where, fields):
        if len(fields) != 6:
            fail(where, 'a nodes line has 6 fields')
        self.where = where
        self.name = fields[1]
        self.stated = parse_int(fields[2], where, 'column count')
        self.record = fields[3]
        self.size = None if fields[4] == '-' else parse_int(fields[4], where, 'record size')
        if fields[5] not in ('generated', 'common'):
            fail(where, f'the record is "generated" or "common", not {fields[5]!r}')
        self.common = fields[5] == 'common'
        self.columns = []
        self.overlaps = set()
        self.slots = set()
        self.members = {}
        self.names_from = None


class Schema:
    def __init__(self):
        self.tables = []
        self.nodes = {}
        self.order = []
        self.checks = []

    def column(self, nodes, name):
        for i, c in enumerate(nodes.columns):
            if c.name == name:
                return i, c
        return None, None


def load(paths):
    s = Schema()
    for path in paths:
        base = os.path.basename(path)
        if base.startswith('tables'):
            for where, f in rows_of(path):
                if len(f) != 7:
                    fail(where, 'a table line has 7 fields')
                s.tables.append({'where': where, 'index': parse_int(f[0], where, 'index'), 'name': f[1],
                                 'database': f[2], 'nodes': f[3], 'columns': parse_int(f[4], where, 'column count'),
                                 'class': None if f[5] == '-' else f[5], 'display': f[6]})
        elif base.startswith('nodes'):
            cur = None
            for where, f in rows_of(path):
                word = f[0]
                if word == 'nodes':
                    cur = Nodes(where, f)
                    if cur.name in s.nodes:
                        fail(where, f'duplicate name: field nodes {cur.name}')
                    s.nodes[cur.name] = cur
                    s.order.append(cur)
                elif cur is None:
                    fail(where, 'a column before any "nodes" line')
                elif word == 'overlap' and len(f) == 3:
                    cur.overlaps.add(frozenset((f[1], f[2])))
                elif word == 'slot' and len(f) == 2:
                    cur.slots.add(f[1])
                elif word == 'member' and len(f) == 3:
                    cur.members[f[1]] = f[2]
                elif word == 'names-from' and len(f) == 2:
                    cur.names_from = (where, f[1])
                else:
                    cur.columns.append(Column(where, f))
        elif base.startswith('checks'):
            cur = None
            for where, f in rows_of(path):
                if f[0] == 'check':
                    if len(f) != 4:
                        fail(where, 'a check line has 4 fields')
                    cur = {'where': where, 'struct': f[1], 'nodes': f[2],
                           'shift': parse_int(f[3], where, 'shift'), 'members': []}
                    s.checks.append(cur)
                elif cur is None or len(f) != 2:
                    fail(where, 'a member check is "COLUMN<tab>MEMBER" after a "check" line')
                else:
                    cur['members'].append((where, f[0], f[1]))
        else:
            fail(path, 'a data file is named tables*, nodes* or checks*')
    return s


def check_nodes(s, n):
    where = n.where
    if not IDENT.match(n.name) or not IDENT.match(n.record):
        fail(where, 'field-node and record names are identifiers')
    if len(n.columns) != n.stated:
        fail(where, f'{n.name}: {len(n.columns)} columns, the stated count is {n.stated}')
    names = set()
    identity = None
    for i, c in enumerate(n.columns):
        if c.no != i:
            fail(c.where, f'{n.name}: a gap in column numbers: column {c.no} where {i} belongs')
        if not IDENT.match(c.name):
            fail(c.where, f'{n.name}: column name {c.name!r} is not an identifier')
        if c.name in names:
            fail(c.where, f'{n.name}: duplicate name {c.name}')
        names.add(c.name)
        if c.type not in TYPES:
            fail(c.where, f'{n.name}.{c.name}: unknown type {c.type}')
        if c.type == 6:
            if identity is not None:
                fail(c.where, f'{n.name}: a second identity ({c.name} after {identity})')
            identity = c.name
        if c.length < 1 or c.offset < 0:
            fail(c.where, f'{n.name}.{c.name}: length and offset must be positive')
        natural = WIDTH.get(c.type)
        if natural is not None and c.length != natural and c.name not in n.slots:
            fail(c.where, f'{n.name}.{c.name}: {c.length} bytes for a {TYPES[c.type]} of {natural}')
        if c.name in n.slots and (natural is None or c.length == natural):
            fail(c.where, f'{n.name}.{c.name}: declared slot, but its width fits its type')
        if c.attributes & ~0x7F:
            fail(c.where, f'{n.name}.{c.name}: unknown attribute bits {c.attributes:#x}')
        if n.common:
            c.member = n.members.get(c.name, c.name)
    for name in list(n.slots) + list(n.members):
        if name not in names:
            fail(where, f'{n.name}: a declaration names no column {name}')
    end = max((c.offset + c.length for c in n.columns), default=0)
    if n.size is None:
        n.size = (end + 3) // 4 * 4
    for c in n.columns:
        if c.offset + c.length > n.size:
            fail(c.where, f'{n.name}.{c.name}: ends at {c.offset + c.length}, past the record\'s end {n.size}')
    by_offset = sorted(n.columns, key=lambda c: (c.offset, c.no))
    declared = set()
    for a, b in zip(by_offset, by_offset[1:]):
        if b.offset < a.offset + a.length:
            pair = frozenset((a.name, b.name))
            if pair not in n.overlaps or a.offset != b.offset or a.length != b.length:
                fail(b.where, f'{n.name}: {b.name} at {b.offset} overlaps {a.name} ({a.offset}+{a.length})')
            declared.add(pair)
    for pair in n.overlaps - declared:
        fail(where, f'{n.name}: declared overlap {" and ".join(sorted(pair))} does not occur')


def check(s):
    for n in s.order:
        check_nodes(s, n)
    seen = {}
    classes = set()
    for i, t in enumerate(s.tables):
        where = t['where']
        if t['index'] != i:
            fail(where, f'a gap in table indexes: {t["index"]} where {i} belongs')
        if t['name'] in seen:
            fail(where, f'duplicate name: table {t["name"]}')
        seen[t['name']] = i
        if t['database'] not in DATABASES:
            fail(where, f'unknown database {t["database"]}')
        if t['nodes'] not in s.nodes:
            fail(where, f'unresolved reference: field nodes {t["nodes"]}')
        if len(s.nodes[t['nodes']].columns) != t['columns']:
            fail(where, f'{t["nodes"]}: {len(s.nodes[t["nodes"]].columns)} columns, '
                        f'the stated count is {t["columns"]}')
        if t['class']:
            if t['class'] in classes:
                fail(where, f'duplicate name: class {t["class"]}')
            classes.add(t['class'])
        if not (t['display'].startswith('"') and t['display'].endswith('"')):
            fail(where, 'the display name is a quoted text')
    s.table_index = seen
    for n in s.order:
        for c in n.columns:
            if c.refers is None:
                continue
            table, _, column = c.refers.partition('.')
            if table not in seen:
                fail(c.where, f'{n.name}.{c.name}: unresolved reference {c.refers}')
            target = s.nodes[s.tables[seen[table]]['nodes']]
            ci, _ = s.column(target, column)
            if ci is None:
                fail(c.where, f'{n.name}.{c.name}: unresolved reference {c.refers}')
            c.foreign = (seen[table], ci)
        if n.names_from:
            where, source = n.names_from
            if source not in s.nodes:
                fail(where, f'unresolved reference: field nodes {source}')
            for c in n.columns:
                if s.column(s.nodes[source], c.name)[0] is None:
                    fail(c.where, f'unresolved reference: {source} has no column {c.name}')
    # One column enumeration a record: tables sharing a record's name share
    # it only when their columns are the same.
    s.column_enums = {}
    for n in s.order:
        enum = column_enum(n)
        other = s.column_enums.get(enum)
        if other is None:
            s.column_enums[enum] = n
        elif [c.name for c in other.columns] != [c.name for c in n.columns]:
            fail(n.where, f'{n.name}: its column enumeration {enum} is that of {other.name}')
    for chk in s.checks:
        if chk['nodes'] not in s.nodes:
            fail(chk['where'], f'unresolved reference: field nodes {chk["nodes"]}')
        for where, column, member in chk['members']:
            if s.column(s.nodes[chk['nodes']], column)[0] is None:
                fail(where, f'unresolved reference: {chk["nodes"]} has no column {column}')


def c_text(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def member_decl(c, name):
    if c.type == 0:
        return f'char {name}[{c.length}];'
    if c.type == 2:
        return f'_qdTIMESTAMP_STRUCT {name};' if c.length == 16 else f'uint8_t {name}[{c.length}];'
    if c.type == 3:
        return f'uint8_t {name}[{c.length}];'
    if c.type == 4:
        return f'double {name};'
    ints = {1: 'int8_t', 2: 'int16_t', 4: 'int32_t'}
    if c.type == 8:
        ints = {1: 'uint8_t', 2: 'uint16_t', 4: 'uint32_t'}
    if c.length in ints:
        return f'{ints[c.length]} {name};'
    return f'uint8_t {name}[{c.length}];'


def field_name(c):
    return c.name + '_' if c.name in CXX_WORDS else c.name


def column_enum(n):
    name = n.record.lstrip('_')
    if name.endswith('FixedRecord'):
        name = name[:-len('FixedRecord')]
    return name + 'Col'


def emit_columns(s):
    out = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
           '// The column indexes of every field-node table, one enum class a table',
           '// (its record\'s name without "FixedRecord"), for the column arguments',
           '// of the table object\'s operations (dbclient/sql_column.h).',
           '#pragma once', '', '#include <cstdint>', '']
    for enum, n in s.column_enums.items():
        out.append(f'// {n.name}')
        out.append(f'enum class {enum} : int32_t {{')
        for i, c in enumerate(n.columns):
            out.append(f'    {field_name(c)} = {i},')
        out += ['};', f'constexpr bool IsSchemaColumn({enum}) {{ return true; }}', '']
    return out


def emit(s, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    tables = s.tables
    counts = {'tables': len(tables), 'nodes': len(s.order), 'columns': sum(len(n.columns) for n in s.order)}

    # schema_tables.h
    h = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
         '// The table enumeration, the field-node tables and the table arrays.',
         '#pragma once', '', '#include "dbclient/schema_columns.h"', '#include "dbclient/schema_model.h"', '',
         '#include <cstddef>', '', 'enum DB_TABLE_ENUM : int32_t {']
    for t in tables:
        h.append(f'    DB_{t["name"]} = {t["index"]},')
    h += [f'    DB_TABLE_COUNT = {len(tables)},', '};', '',
          f'constexpr int ZAV_SCHEMA_TABLES = {counts["tables"]};',
          f'constexpr int ZAV_SCHEMA_NODE_TABLES = {counts["nodes"]};',
          f'constexpr int ZAV_SCHEMA_COLUMNS = {counts["columns"]};', '',
          '// Qualified names ("SonvOnline.dbo.Aud_Online"), field nodes and display',
          '// names by DB_TABLE_ENUM; the first two end with a null entry.',
          f'extern ZAVDB_API const char* const GlobalTableNames[{len(tables) + 1}];',
          f'extern ZAVDB_API const LPKPXSQLFIELDNODE GlobalTablePointers[{len(tables) + 1}];',
          f'extern ZAVDB_API const char* const DisplayTableNames[{len(tables)}];', '']
    for n in s.order:
        const = '' if n.names_from else 'const '
        h.append(f'extern ZAVDB_API {const}tagKPXSQLFIELDNODE {n.name}[{len(n.columns) + 1}];')
    narrow = [(n, c) for n in s.order for c in n.columns if c.name in n.slots]
    nullable = [(n, c) for n in s.order for c in n.columns if c.attributes & 0x01 and not c.attributes & 0x40]
    h += ['', '// Every field-node table of the schema, with its record.',
          'struct KpxSchemaNodeTable {', '    const char* name;', '    LPKPXSQLFIELDNODE nodes;',
          '    int32_t columns;', '    const char* record;', '    int32_t recordSize;', '};',
          f'extern ZAVDB_API const KpxSchemaNodeTable g_kpxSchemaNodeTables[{len(s.order)}];', '',
          '// Columns whose slot in the record is not their type\'s width: they are',
          '// read and written by the node\'s length.']
    for n, c in narrow:
        h.append(f'//   {n.name}.{c.name}: {TYPES[c.type]} in {c.length} byte(s)')
    h += ['', '// Columns with attribute 0x01 (an int below 1 written as NULL) but without',
          '// 0x40: a table created as the schema says refuses those NULLs, so they are',
          f'// created NULL-able ({len(nullable)} columns).',
          'constexpr bool KpxCreatedNullable(int32_t attributes)',
          '{', '    return (attributes & (KPX_FA_NULLABLE | KPX_FA_NULL_BELOW_ONE)) != 0;', '}', '']
    write(out_dir, 'schema_tables.h', h)
    write(out_dir, 'schema_columns.h', emit_columns(s))

    # schema_nodes.cpp
    cpp = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
           '#include "dbclient/schema_tables.h"', '']
    for n in s.order:
        const = '' if n.names_from else 'const '
        cpp.append(f'{const}tagKPXSQLFIELDNODE {n.name}[{len(n.columns) + 1}] = {{')
        for c in n.columns:
            name = 'nullptr' if n.names_from else c_text(c.name)
            cpp.append(f'    {{{name}, {c.label}, {c.type}, {c.attributes:#04x}, {c.offset}, {c.length}, '
                       f'{c.foreign[0]}, {c.foreign[1]}}},')
        cpp += ['    {nullptr, 0, KPX_FT_END, 0, 0, 0, -1, -1},', '};', '']
    cpp.append(f'const char* const GlobalTableNames[{len(tables) + 1}] = {{')
    for t in tables:
        cpp.append(f'    "{t["database"]}.dbo.{t["name"]}",')
    cpp += ['    nullptr,', '};', '', f'const LPKPXSQLFIELDNODE GlobalTablePointers[{len(tables) + 1}] = {{']
    for t in tables:
        cpp.append(f'    {t["nodes"]},')
    cpp += ['    nullptr,', '};', '', f'const char* const DisplayTableNames[{len(tables)}] = {{']
    for t in tables:
        cpp.append(f'    {t["display"]},')
    cpp += ['};', '', f'const KpxSchemaNodeTable g_kpxSchemaNodeTables[{len(s.order)}] = {{']
    for n in s.order:
        cpp.append(f'    {{"{n.name}", {n.name}, {len(n.columns)}, "{n.record}", {n.size}}},')
    cpp += ['};', '']
    loaded = [n for n in s.order if n.names_from]
    if loaded:
        cpp += ['// Tables whose names are those of another table\'s nodes, filled in once',
                '// when the library loads, before any caller runs.', 'namespace {', 'struct LoadTimeNames {',
                '    LoadTimeNames()', '    {']
        for n in loaded:
            source = s.nodes[n.names_from[1]]
            for i, c in enumerate(n.columns):
                si, _ = s.column(source, c.name)
                cpp.append(f'        {n.name}[{i}].name = {source.name}[{si}].name;')
        cpp += ['    }', '};', 'const LoadTimeNames s_loadTimeNames;', '}  // namespace', '']
    write(out_dir, 'schema_nodes.cpp', cpp)

    # schema_records.h
    r = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
         '// The fixed record of every field-node table: packed, little-endian, each',
         '// column at its offset, gaps and trailing bytes as unnamed padding.',
         '// Records kept in common/records.h are asserted here against the schema.',
         '#pragma once', '', '#include "common/records.h"', '#include "common/timestamp.h"', '',
         '#include <cstddef>', '#include <cstdint>', '', '#pragma pack(push, 1)', '']
    asserts = []
    for n in s.order:
        if n.names_from and n.record in [m.record for m in s.order if m is not n]:
            continue
        if not n.common:
            r.append(f'struct {n.record} {{')
            pos = 0
            cols = sorted(n.columns, key=lambda c: (c.offset, c.no))
            i = 0
            while i < len(cols):
                c = cols[i]
                if c.offset > pos:
                    r.append(f'    uint8_t gap{pos}[{c.offset - pos}];')
                group = [c]
                while i + 1 < len(cols) and cols[i + 1].offset == c.offset:
                    i += 1
                    group.append(cols[i])
                if len(group) == 1:
                    r.append(f'    {member_decl(c, field_name(c))}')
                else:
                    r.append('    union {')
                    for g in group:
                        r.append(f'        {member_decl(g, field_name(g))}')
                    r.append('    };')
                pos = c.offset + c.length
                i += 1
            if n.size > pos:
                r.append(f'    uint8_t reserved{pos}[{n.size - pos}];')
            r += ['};', '']
        asserts.append(f'static_assert(sizeof({n.record}) == {n.size});')
        for c in n.columns:
            m = c.member if n.common else field_name(c)
            asserts.append(f'static_assert(offsetof({n.record}, {m}) == {c.offset} && '
                           f'sizeof({n.record}::{m}) == {c.length});' if '[' not in m else
                           f'static_assert(offsetof({n.record}, {m}) == {c.offset} && '
                           f'sizeof(static_cast<{n.record}*>(nullptr)->{m}) == {c.length});')
    r += ['#pragma pack(pop)', ''] + asserts + ['']
    for chk in s.checks:
        nodes = s.nodes[chk['nodes']]
        r.append(f'// {chk["struct"]} against {chk["nodes"]} (offset + {chk["shift"]})')
        for where, column, member in chk['members']:
            _, c = s.column(nodes, column)
            r.append(f'static_assert(offsetof({chk["struct"]}, {member}) == {c.offset + chk["shift"]} && '
                     f'sizeof(static_cast<{chk["struct"]}*>(nullptr)->{member}) == {c.length});')
        r.append('')
    write(out_dir, 'schema_records.h', r)

    # table classes
    ch = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
          '// One table class per indexed table: a CKPXSQLTable preset with the',
          '// table\'s qualified name and field nodes.  Nothing is added; the',
          '// assignment copies nothing and leaves the target as it was.',
          '#pragma once', '', '#include "dbclient/schema_tables.h"', '#include "dbclient/sql_table.h"', '']
    cc = ['// Generated from the schema data by tools/schemagen.py; do not edit.',
          '#include "dbclient/schema_classes.h"', '']
    for t in tables:
        cls = t['class']
        if not cls or t['index'] == 0:
            continue
        ch += [f'class ZAVDB_API {cls} : public CKPXSQLTable {{', 'public:',
               f'    {cls}(CSQLTABLE_OT_TYPES_ENUM type = SQLTABLE_OT_SINGLE, const char* database = nullptr);',
               f'    ~{cls}() override;', f'    {cls}& operator=(const {cls}& other);', '};', '']
        cc += [f'{cls}::{cls}(CSQLTABLE_OT_TYPES_ENUM type, const char* database)',
               f'    : CKPXSQLTable(GlobalTableNames[{t["index"]}], GlobalTablePointers[{t["index"]}], type, database)',
               '{', '}', f'{cls}::~{cls}() = default;',
               f'{cls}& {cls}::operator=(const {cls}& other) {{ return KpxTableAssign(*this, other); }}', '']
    write(out_dir, 'schema_classes.h', ch)
    write(out_dir, 'schema_classes.cpp', cc)
    return counts, narrow, nullable


def write(out_dir, name, lines):
    write_if_changed(os.path.join(out_dir, name), '\n'.join(lines) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir')
    ap.add_argument('--check-only', action='store_true')
    ap.add_argument('files', nargs='+')
    a = ap.parse_args()
    try:
        s = load(sorted(a.files, key=lambda p: (not os.path.basename(p).startswith('tables'), p)))
        check(s)
        if a.check_only or not a.out_dir:
            print(f'schema: {len(s.tables)} tables, {len(s.order)} field-node tables, '
                  f'{sum(len(n.columns) for n in s.order)} columns')
            return 0
        counts, narrow, nullable = emit(s, a.out_dir)
    except SchemaError as e:
        print(f'schemagen: {e}', file=sys.stderr)
        return 1
    print(f'schema: {counts["tables"]} tables, {counts["nodes"]} field-node tables, {counts["columns"]} columns; '
          f'read by length: {", ".join(n.name + "." + c.name for n, c in narrow)}; '
          f'{len(nullable)} columns created NULL-able for attribute 0x01')
    return 0


if __name__ == '__main__':
    sys.exit(main())
