#!/usr/bin/env python3
"""Prints what a compile_commands.json compiles below the source tree, one
C++ source a line as: <file> TAB <the -D, -I, -W, -f and -std flags of its
command>, tab-separated. Sources of the build tree (generated files) are left
out. With --objcxx, the Objective-C++ sources instead, one path a line."""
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
    objcxx = "--objcxx" in sys.argv
    database, source_root, build_root = [arg for arg in sys.argv[1:] if arg != "--objcxx"]
    seen = set()
    for entry in json.load(open(database, encoding="utf-8")):
        path = entry["file"]
        if path in seen or not path.startswith(source_root + "/") or path.startswith(build_root + "/"):
            continue
        if path.endswith(".mm") != objcxx or not path.endswith((".cpp", ".cc", ".mm")):
            continue
        seen.add(path)
        if objcxx:
            print(path[len(source_root) + 1:])
            continue
        argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        print("\t".join([path[len(source_root) + 1:]] + kept_flags(argv[1:])))


main()
