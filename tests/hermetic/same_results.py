#!/usr/bin/env python3
"""Whether two CTest JUnit files end every test the same way.

Usage: same_results.py BEFORE.xml AFTER.xml
Prints each test whose end differs (passed, failed, skipped...) or that only
one run has, and exits 1 when there is any; 0 when every test ended alike.
"""
import sys
import xml.etree.ElementTree as ElementTree


def results(path):
    ends = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        if case.find("failure") is not None:
            status = "failed"
        elif case.find("skipped") is not None:
            status = "skipped"
        ends[case.get("name")] = status
    return ends


def main():
    before, after = results(sys.argv[1]), results(sys.argv[2])
    differ = []
    for name in sorted(set(before) | set(after)):
        if before.get(name) != after.get(name):
            differ.append(f"  {name}: {before.get(name, 'not run')} -> {after.get(name, 'not run')}")
    if differ:
        print(f"{len(differ)} tests ended otherwise:", file=sys.stderr)
        print("\n".join(differ), file=sys.stderr)
        return 1
    print(f"same results: {len(after)} tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
