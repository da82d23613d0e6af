#!/usr/bin/env python3
"""Prints what a compile_commands.json compiles below the source tree, one
C++ source a line as: <file> TAB <the -D, -I and -std flags of its command>,
tab-separated. Sources of the build tree (generated files) and Objective-C++
files (read by the Objective-C++ check) are left out."""
import json
import shlex
import sys


def kept_flags(argv):
    kept, i = [], 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-I", "-D", "-isystem", "-include"):
            kept += [arg, argv[i + 1]]
            i += 2
            continue
        if arg.startswith(("-I", "-D", "-std=", "-isystem", "-W", "-f")) and not arg.startswith("-fobjc"):
            kept.append(arg)
        i += 1
    return kept


def main():
    database, source_root, build_root = sys.argv[1:4]
    seen = set()
    for entry in json.load(open(database, encoding="utf-8")):
        path = entry["file"]
        if path in seen or not path.startswith(source_root + "/") or path.startswith(build_root + "/"):
            continue
        if not path.endswith((".cpp", ".cc")):
            continue
        seen.add(path)
        argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        print("\t".join([path[len(source_root) + 1:]] + kept_flags(argv[1:])))


main()
