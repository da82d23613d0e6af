#!/usr/bin/env python3
"""Packs PNG files into an Apple icon container: make_icns.py OUT TYPE=PNG ..."""
import struct
import sys


def main() -> None:
    out, pairs = sys.argv[1], sys.argv[2:]
    body = b""
    for pair in pairs:
        kind, path = pair.split("=", 1)
        if len(kind) != 4:
            sys.exit(f"icon type must have four letters: {kind}")
        with open(path, "rb") as f:
            data = f.read()
        body += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
    with open(out, "wb") as f:
        f.write(b"icns" + struct.pack(">I", len(body) + 8) + body)


if __name__ == "__main__":
    main()
