#!/usr/bin/env python3
"""Writes a program's HTML help book from its table of help pages.

Table: one row a line, tab-separated: dialog template id, help context id,
quoted page title ('#' starts a comment line).  Output folder: the book file
(HTML Help project format: [OPTIONS] and [FILES]), its contents file (one
entry per page, each carrying its context id, which is what the help
controller opens a page by) and one page per context id, titled after the
window it describes, plus the contents page.
"""
import argparse
import html
import os
import sys

from generated_file import write_if_changed


def read_rows(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            fields = line.split('\t')
            if len(fields) != 3 or not (fields[2].startswith('"') and fields[2].endswith('"')):
                sys.exit(f"{path}:{n}: expected template id, context id and a quoted title")
            try:
                context = int(fields[1])
                int(fields[0])
            except ValueError:
                sys.exit(f"{path}:{n}: ids must be numbers")
            if any(context == r[0] for r in rows):
                sys.exit(f"{path}:{n}: context id {context} repeats")
            rows.append((context, fields[2][1:-1]))
    return rows


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--table', required=True)
    p.add_argument('--out-dir', required=True)
    p.add_argument('--book', required=True, help='file name of the book')
    p.add_argument('--title', required=True)
    p.add_argument('--contents-id', type=int, default=None, help='context id of the contents page')
    a = p.parse_args()
    rows = read_rows(a.table)
    os.makedirs(a.out_dir, exist_ok=True)
    stem = os.path.splitext(a.book)[0].lower()
    title = html.escape(a.title)

    entries = []
    for context, name in rows:
        page = f"topic{context}.htm"
        write_if_changed(os.path.join(a.out_dir, page),
                         f"<html><head><title>{html.escape(name)}</title></head><body>\n"
                         f"<h1>{html.escape(name)}</h1>\n"
                         f"<p>Help for the window &quot;{html.escape(name)}&quot;.</p>\n"
                         f"<p><a href=\"index.htm\">{title}</a></p>\n</body></html>\n")
        entries.append((context, name, page))

    links = ''.join(f"<li><a href=\"{page}\">{html.escape(name)}</a></li>\n" for _, name, page in entries)
    write_if_changed(os.path.join(a.out_dir, 'index.htm'),
                     f"<html><head><title>{title}</title></head><body>\n<h1>{title}</h1>\n<ul>\n{links}</ul>\n"
                     "</body></html>\n")

    contents_id = f"<param name=\"ID\" value={a.contents_id}>" if a.contents_id is not None else ''
    if a.contents_id is not None and any(a.contents_id == c for c, _, _ in entries):
        sys.exit(f"{a.table}: context id {a.contents_id} is the contents page's")
    items = ''.join(
        "<LI><OBJECT type=\"text/sitemap\">"
        f"<param name=\"Name\" value=\"{html.escape(name)}\">"
        f"<param name=\"ID\" value={context}>"
        f"<param name=\"Local\" value=\"{page}\"></OBJECT>\n" for context, name, page in entries)
    write_if_changed(os.path.join(a.out_dir, stem + '.hhc'),
                     "<HTML><BODY><UL>\n<LI><OBJECT type=\"text/sitemap\">"
                     f"<param name=\"Name\" value=\"{title}\">{contents_id}<param name=\"Local\" value=\"index.htm\"></OBJECT>\n"
                     f"<UL>\n{items}</UL>\n</UL></BODY></HTML>\n")

    files = ''.join(f"{page}\n" for _, _, page in entries)
    write_if_changed(os.path.join(a.out_dir, a.book),
                     f"[OPTIONS]\nContents file={stem}.hhc\nTitle={a.title}\nDefault topic=index.htm\n\n"
                     f"[FILES]\nindex.htm\n{files}")


if __name__ == '__main__':
    main()
