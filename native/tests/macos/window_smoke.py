#!/usr/bin/env python3
"""macOS window smoke test: runs the window harness with the fixture page in a
real AppKit window and checks the bridge round trip, the page's served files
and the window's inner size. Needs a logged-in GUI session (a Mac's desktop or
a hosted macOS runner).

    window_smoke.py WINDOW_HARNESS
"""
import json
import queue
import subprocess
import sys
import threading
import time

TIMEOUT = 90


def main():
    harness = sys.argv[1]
    process = subprocess.Popen([harness, "bridge"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in process.stdout], daemon=True).start()
    reports, output = {}, []
    deadline = time.monotonic() + TIMEOUT
    try:
        while "ready" not in reports and time.monotonic() < deadline and process.poll() is None:
            try:
                line = lines.get(timeout=1)
            except queue.Empty:
                continue
            output.append(line)
            if line.startswith("REPORT "):
                report = json.loads(line[len("REPORT "):])
                reports[report["name"]] = report.get("value")
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()

    failures = []
    def expect(what, actual, expected):
        if actual != expected:
            failures.append(f"{what}: {actual!r}, expected {expected!r}")

    expect("ready", "ready" in reports, True)
    expect("bridge before the page's scripts", reports.get("bridge_before_page"), True)
    expect("inner size", reports.get("page_size"), [640, 444])
    echo = reports.get("echo") or {}
    expect("echo answered", echo.get("ok"), True)
    expect("echo arguments", (echo.get("value") or {}).get("args"), {"text": "héllo ✓", "n": 41})
    expect("echo window", (echo.get("value") or {}).get("window"), "main")
    expect("unknown command refused", (reports.get("unknown") or {}).get("ok"), False)
    if failures:
        print("".join(output), file=sys.stderr)
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("window smoke test: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
