#!/usr/bin/env python3
"""A column argument of one table takes that table's columns only: planted
statements, each compiled as a source of the job list library is (its flags
read from the build's compile database), compile where the column is of the
table named and fail on the planted line where it is of another table, a
bare index, or a column of whichever table.

  column_types_test.py BUILD_DIR MIRRORED_SOURCE"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# (what, the planted statement, whether it compiles)
CASES = [
    ('a job column as a job column', 'SqlColumn<AudioCol> column = AudioCol::Length;', True),
    ('a site column as a job column', 'SqlColumn<AudioCol> column = SiteCol::Name;', False),
    ('a site column braced into a job column', 'SqlColumn<AudioCol> column{SiteCol::Name};', False),
    ('a bare index as a job column', 'SqlColumn<AudioCol> column = 13;', False),
    ('a column of whichever table as a job column', 'SqlColumn<AudioCol> column = SqlColumn<>(SiteCol::Name);', False),
    ('a job column found at run time', 'SqlColumn<AudioCol> column = SqlColumn<AudioCol>::At(index);', True),
    ('no column enumeration', 'SqlColumn<int> column = 13;', False),
    ('a job column to the job total', 'm.TotalJobs(c, AudioCol::Length, sum, count, FALSE);', True),
    ('a site column to the job total', 'm.TotalJobs(c, SiteCol::Name, sum, count, FALSE);', False),
    ('a bare index to the job total', 'm.TotalJobs(c, 13, sum, count, FALSE);', False),
    ('a job column to a table operation by index', 't.SetSelect(0, SqlColumn<AudioCol>(AudioCol::JobId), &value);', True),
]

PLANTED = '''#include "dbclient/sql_table.h"
#include "joblist/job_list_manager.h"

void Planted(CJobListManager& m, CDBConnection& c, CKPXSQLTable& t, int index)
{{
    [[maybe_unused]] uint64_t sum = 0, count = 0;
    [[maybe_unused]] int32_t value = 0;
    {statement}
}}
'''
PLANTED_LINE = PLANTED.split('\n').index('    {statement}') + 1


def compile_command(build, mirrored):
    """The compile database's command of the mirrored source, made to only
    check the syntax of another source: (arguments before it, after it)."""
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    for e in entries:
        if os.path.realpath(e['file']) == os.path.realpath(mirrored):
            args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
            out, skip = [], False
            for a in args:
                if skip:
                    skip = False
                elif a in ('-o', '-c', '-MF', '-MT', '-MQ'):
                    skip = True
                elif a not in ('-MD', '-MMD') and os.path.realpath(a) != os.path.realpath(mirrored):
                    out.append(a)
            return out, e['directory']
    return None, None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    command, directory = compile_command(sys.argv[1], sys.argv[2])
    if not command:
        print(f'{sys.argv[2]} is not in the compile database of {sys.argv[1]}')
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, 'planted.cpp')
        for what, statement, compiles in CASES:
            with open(source, 'w') as f:
                f.write(PLANTED.format(statement=statement))
            r = subprocess.run(command + ['-fsyntax-only', source], cwd=directory, capture_output=True, text=True,
                               timeout=120)
            errors = re.findall(r'^' + re.escape(source) + r':(\d+):\d+: error:', r.stderr, re.M)
            if compiles and r.returncode != 0:
                failures.append(f'{what}: does not compile: {r.stderr.strip()[:600]}')
            elif not compiles and (r.returncode == 0 or not errors or errors[0] != str(PLANTED_LINE)):
                failures.append(f'{what}: compiles, or fails elsewhere than line {PLANTED_LINE}: '
                                f'{r.stderr.strip()[:600]}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
