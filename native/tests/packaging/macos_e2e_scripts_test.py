#!/usr/bin/env python3
"""A dry run of the macOS end-to-end job's scripts (tools/macos-e2e/) on Linux:
hdiutil, codesign and screencapture are fakes on PATH, the stand-in is the real
one of this build, the installer a script that writes what the real one logs.
Every way out prints the installer's log and the stand-in's output; a stand-in
that does not listen and a failure view fail at once, not at the time limit."""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
SCRIPTS = ROOT / "tools" / "macos-e2e"
VERSION = "2.4.1"
ARGS = None  # --build-dir and --standin from the test's command line

# hdiutil create fails "Resource busy" while $FAKE_CREATE_BUSY tries remain.
FAKE_HDIUTIL = r"""#!/bin/bash
set -euo pipefail
[[ $1 == create ]] || { echo "fake hdiutil: $1 not faked" >&2; exit 1; }
count="$FAKE_DIR/create-tries"
tried=$(cat "$count" 2>/dev/null || echo 0)
echo $((tried + 1)) > "$count"
if ((tried < ${FAKE_CREATE_BUSY:-0})); then
  echo "hdiutil: create failed - Resource busy" >&2
  exit 1
fi
echo "created: ${!#}"
: > "${!#}"
"""
FAKE_CODESIGN = "#!/bin/sh\nexit 0\n"
FAKE_SCREENCAPTURE = '#!/bin/sh\necho "$@" >> "$FAKE_DIR/screencapture.log"\n: > "$2"\n'


def executable(path, text):
    path.write_text(text)
    path.chmod(0o755)


def installer_script(lines, then):
    """A stand-in for the installer: prints `lines`, then `then` (shell)."""
    body = "".join(f"printf '%s\\n' '{line}'\n" for line in lines)
    return f"#!/bin/sh\n{body}{then}\n"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class MacosE2eScripts(unittest.TestCase):
    def setUp(self):
        scratch = Path(ARGS.build_dir) / "test-scratch"
        scratch.mkdir(exist_ok=True)
        self.temp = tempfile.TemporaryDirectory(dir=scratch)
        self.dir = Path(self.temp.name)
        self.e2e = self.dir / "e2e"
        self.e2e.mkdir()
        fakes = self.dir / "bin"
        fakes.mkdir()
        executable(fakes / "hdiutil", FAKE_HDIUTIL)
        executable(fakes / "codesign", FAKE_CODESIGN)
        executable(fakes / "screencapture", FAKE_SCREENCAPTURE)
        self.env = dict(os.environ, PATH=f"{fakes}:{os.environ['PATH']}", FAKE_DIR=str(self.dir),
                        VANTEL_E2E_CREATE_PAUSE="0", VANTEL_E2E_STANDIN=ARGS.standin,
                        VANTEL_E2E_SCREEN_PROBE=str(self.dir / "no-probe"))
        self.standin_pid = None

    def tearDown(self):
        pid_file = self.e2e / "standin.pid"
        if pid_file.exists():
            try:
                os.kill(int(pid_file.read_text()), 15)
            except ProcessLookupError:
                pass
        self.temp.cleanup()

    def run_script(self, name, *args, env_extra=None, timeout=120):
        env = dict(self.env, **(env_extra or {}))
        started = time.monotonic()
        done = subprocess.run([str(SCRIPTS / name), *map(str, args)], env=env, capture_output=True, text=True,
                              timeout=timeout)
        return done, time.monotonic() - started

    def test_disk_image_is_tried_again_while_hdiutil_is_busy(self):
        cases = [
            # name, busy tries, exit status, lines the output has
            ("busy twice", "2", 0, ["try 1 of 3 failed", "try 2 of 3 failed", "(try 3 of 3)"]),
            ("busy every time", "9", 1, ["try 3 of 3 failed", "no disk image after 3 tries"]),
        ]
        for name, busy, status, lines in cases:
            with self.subTest(name):
                (self.dir / "create-tries").unlink(missing_ok=True)
                (self.e2e / f"Vantel-{VERSION}.dmg").unlink(missing_ok=True)
                done, _ = self.run_script("make_disk_image.sh", self.e2e, VERSION,
                                          env_extra={"FAKE_CREATE_BUSY": busy, "VANTEL_E2E_CREATE_TRIES": "3"})
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode, status, output)
                for line in lines:
                    self.assertIn(line, output)
                self.assertIn("Resource busy", output)
                self.assertEqual((self.e2e / f"Vantel-{VERSION}.dmg").exists(), status == 0)

    def test_every_way_out_prints_both_logs(self):
        hang = "exec sleep 600"  # one process, as the installer is
        cases = [
            # name, installer lines, then, occupied port, time limit, exit status, text in the output,
            # the screenshot it must take (None: not checked)
            ("a stand-in that cannot listen", ["never run"], "exit 0", True, "180", 1,
             "the stand-in ended before it listened", None),
            ("the failure view", ["已下载: 1.0 MB", "[RUST] 失败类型: network"], hang, False, "180", 1,
             "the installer shows its failure view ([RUST] 失败类型: network)", "failure.png"),
            ("no end within the time limit", ["已下载: 1.0 MB"], hang, False, "2", 1,
             "the installer did not finish within 2 s", "stuck.png"),
            ("an installer that fails", ["卸载 dmg 失败"], "exit 3", False, "180", 1, "installer exit status 3", None),
            ("a finished installation", ["已下载: 1.0 MB", "应用已启动"], "exit 0", False, "180", 0,
             "installer exit status 0", None),
        ]
        (self.e2e / f"Vantel-{VERSION}.dmg").write_bytes(b"image")
        for name, lines, then, occupied, limit, status, text, shot in cases:
            with self.subTest(name):
                for leftover in ("installer.log", "standin.out", "standin.pid", "screencapture.log"):
                    (self.e2e / leftover).unlink(missing_ok=True)
                    (self.dir / leftover).unlink(missing_ok=True)
                installer = self.dir / "installer"
                executable(installer, installer_script(lines, then))
                blocker = socket.socket()
                blocker.bind(("127.0.0.1", 0))
                blocker.listen()
                port = blocker.getsockname()[1] if occupied else free_port()
                if not occupied:
                    blocker.close()
                try:
                    done, took = self.run_script(
                        "run_installer.sh", self.e2e, VERSION, ARGS.build_dir,
                        env_extra={"VANTEL_E2E_PORT": str(port), "VANTEL_E2E_TIME_LIMIT": limit,
                                   "VANTEL_E2E_INSTALLER": str(installer)})
                finally:
                    blocker.close()
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode, status, output)
                self.assertIn(text, output)
                self.assertIn("== installer log", output)
                self.assertIn("== stand-in output", output)
                if occupied:
                    self.assertIn("cannot listen", output)
                else:
                    self.assertIn("vendor-standin listening on", output)
                    for line in lines:
                        self.assertIn(line, output)
                # Long before a time limit it does not set.
                if limit == "180":
                    self.assertLess(took, 60, output)
                if shot:
                    self.assertIn(shot, (self.dir / "screencapture.log").read_text())
                    # Logged before the first screenshot, so an empty one can be told apart.
                    self.assertIn("screen recording permission: unknown", output)
                    self.assertLess(output.index("screen recording permission"), output.index("== installer log"))
                if status != 0 and (self.e2e / "standin.pid").exists():
                    pid = int((self.e2e / "standin.pid").read_text())
                    self.assertTrue(wait_gone(pid), f"{name}: the stand-in still runs after a failed run")


def wait_gone(pid):
    for _ in range(200):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--standin", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
