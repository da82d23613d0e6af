#!/usr/bin/env python3
"""./dev package --dry-run: the staged bundle tree, its Info.plist, the commands
it would run on a Mac, and that the signing and notary credentials never show;
and the notary's verdict, with the Mac's tools faked (xcrun from
fake-macos-tools, the rest only recorded)."""
import argparse
import os
import plistlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
SCRIPT = ROOT / "tools" / "package" / "package.sh"
FAKE_TOOLS = ROOT / "native" / "tests" / "fake-macos-tools" / "bin"
BUNDLE = "Vantel Installer.app"
SECRETS = {
    "VANTEL_SIGN_IDENTITY": "Developer ID Application: Secret Person (SECRET1234)",
    "VANTEL_NOTARY_PROFILE": "secret-notary-profile",
}
ARGS = None  # --build-dir and --executable from the test's command line


def fixed_identity():
    text = (ROOT / "native/src/app/fixed_config.cpp").read_text()
    identifier = re.search(r'\.identifier = "([^"]+)"', text).group(1)
    version = re.search(r'\.version = "([^"]+)"', text).group(1)
    return identifier, version


def page_languages():
    text = (ROOT / "page/src/i18n/languages.ts").read_text()
    listed = re.search(r"kLanguages = \[([^\]]+)\]", text).group(1)
    return re.findall(r"'([^']+)'", listed)


def cache_value(name):
    for line in (Path(ARGS.build_dir) / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise AssertionError(f"{name} is not in the build's cache")


def package(out, *channels, dry_run=True, env_extra=None):
    env = dict(os.environ)
    env.update(SECRETS)
    env.update(env_extra or {})
    command = [str(SCRIPT)] + (["--dry-run"] if dry_run else [])
    command += ["--build-dir", ARGS.build_dir, "--executable", ARGS.executable, "--out", str(out), *channels]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)


def commands_of(stdout):
    return [shlex.split(line[2:]) for line in stdout.splitlines() if line.startswith("+ ")]


class DryRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.out = Path(cls.temp.name) / "out"
        cls.result = package(cls.out, "default", "facebook")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_succeeds(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)

    def test_tree_layout(self):
        expected = {
            "Contents/Info.plist",
            "Contents/PkgInfo",
            "Contents/MacOS/Vantel Installer",
            "Contents/Resources/icon.icns",
            "Contents/Resources/assets/.campaign",
            "Contents/Resources/assets/campaigns.json",
        }
        for channel in ("default", "facebook"):
            with self.subTest(channel=channel):
                app = self.out / channel / "stage" / BUNDLE
                files = {str(p.relative_to(app)) for p in app.rglob("*") if p.is_file()}
                self.assertEqual(files, expected)
                self.assertTrue(os.access(app / "Contents/MacOS/Vantel Installer", os.X_OK))
                self.assertEqual((app / "Contents/Resources/assets/.campaign").read_text().strip(), channel)
                self.assertEqual((app / "Contents/Resources/assets/campaigns.json").read_bytes(),
                                 (ROOT / "native/assets/campaigns.json").read_bytes())
                self.assertEqual((app / "Contents/Resources/icon.icns").read_bytes(),
                                 (ROOT / "native/icons/icon.icns").read_bytes())
                # The stage holds only the bundle: it becomes the disk image.
                self.assertEqual([p.name for p in (self.out / channel / "stage").iterdir()], [BUNDLE])

    def test_info_plist(self):
        identifier, version = fixed_identity()
        app = self.out / "default" / "stage" / BUNDLE
        with open(app / "Contents/Info.plist", "rb") as file:
            info = plistlib.load(file)
        expected = {
            "CFBundleIdentifier": identifier,
            "CFBundleName": "VantelInstaller",
            "CFBundleDisplayName": "Vantel Installer",
            "CFBundleExecutable": "Vantel Installer",
            "CFBundleShortVersionString": version,
            "CFBundleVersion": version,
            "CFBundlePackageType": "APPL",
            "CFBundleIconFile": "icon.icns",
            "LSMinimumSystemVersion": cache_value("CMAKE_OSX_DEPLOYMENT_TARGET"),
            "NSHighResolutionCapable": True,
            "LSMultipleInstancesProhibited": True,
            "CFBundleAllowMixedLocalizations": True,
            # The languages the page speaks, so AppKit's menus speak them too.
            "CFBundleLocalizations": page_languages(),
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(info.get(key), value)
        # Apple's limit for the short name.
        self.assertLessEqual(len(info["CFBundleName"]), 15)
        # One sentence for the local-network prompt a proxy or PAC host there raises.
        self.assertRegex(info.get("NSLocalNetworkUsageDescription", ""), r"^[A-Z][^.]+\.$")
        # What the keys name is really there.
        self.assertTrue((app / "Contents/MacOS" / info["CFBundleExecutable"]).is_file())
        self.assertTrue((app / "Contents/Resources" / info["CFBundleIconFile"]).is_file())

    def test_commands_per_channel_in_order(self):
        commands = commands_of(self.result.stdout)
        for channel in ("default", "facebook"):
            with self.subTest(channel=channel):
                app = str(self.out / channel / "stage" / BUNDLE)
                dmg = str(self.out / channel / f"VantelInstaller-{channel}.dmg")
                mine = [c for c in commands if any(str(self.out / channel) in part for part in c)]
                steps = [
                    ["codesign", "--force", "--options", "runtime", "--timestamp", "--sign",
                     "$VANTEL_SIGN_IDENTITY", app],
                    ["xcrun", "notarytool", "submit", str(self.out / channel / "notarize.zip"), "--wait",
                     "--output-format", "json", "--keychain-profile", "$VANTEL_NOTARY_PROFILE"],
                    ["xcrun", "stapler", "staple", app],
                    ["hdiutil", "create", "-volname", "Vantel Installer", "-srcfolder",
                     str(self.out / channel / "stage"), "-ov", "-format", "UDZO", dmg],
                    ["codesign", "--force", "--timestamp", "--sign", "$VANTEL_SIGN_IDENTITY", dmg],
                    ["xcrun", "notarytool", "submit", dmg, "--wait", "--output-format", "json",
                     "--keychain-profile", "$VANTEL_NOTARY_PROFILE"],
                    ["xcrun", "stapler", "staple", dmg],
                    ["spctl", "--assess", "--type", "execute", "--verbose=2", app],
                    ["spctl", "--assess", "--type", "open", "--context", "context:primary-signature",
                     "--verbose=2", dmg],
                ]
                positions = []
                for step in steps:
                    self.assertIn(step, mine)
                    positions.append(mine.index(step))
                self.assertEqual(positions, sorted(positions))
        self.assertFalse(any("--deep" in c for c in commands))

    def test_nothing_run_and_no_secret_shown(self):
        for channel in ("default", "facebook"):
            self.assertFalse((self.out / channel / f"VantelInstaller-{channel}.dmg").exists())
        for value in SECRETS.values():
            self.assertNotIn(value, self.result.stdout + self.result.stderr)


class Refusals(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (name, channels, dry run, exit status, text in stderr)
            ("no channel", [], True, 2, "usage"),
            ("path in the channel", ["../escape"], True, 1, "invalid channel name"),
            ("channel not in the table", ["nosuch"], True, 1, "not in native/assets/campaigns.json"),
            ("real run off a Mac", ["default"], False, 1, "need a Mac"),
        ]
        for name, channels, dry_run, status, text in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                out = Path(temp) / "out"
                result = package(out, *channels, dry_run=dry_run)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, result.stderr)
                self.assertFalse(out.exists())
                self.assertFalse((Path(temp) / "escape").exists())

    def test_api_key_credentials_are_shown_by_name(self):
        with tempfile.TemporaryDirectory() as temp:
            env = {"VANTEL_NOTARY_PROFILE": "", "VANTEL_NOTARY_KEY": "/secret/AuthKey.p8",
                   "VANTEL_NOTARY_KEY_ID": "SECRETKEYID", "VANTEL_NOTARY_ISSUER": "secret-issuer"}
            result = package(Path(temp) / "out", "default", env_extra=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            submits = [c for c in commands_of(result.stdout) if c[:3] == ["xcrun", "notarytool", "submit"]]
            self.assertEqual(len(submits), 2)
            for command in submits:
                self.assertEqual(command[-6:], ["--key", "$VANTEL_NOTARY_KEY", "--key-id", "$VANTEL_NOTARY_KEY_ID",
                                                "--issuer", "$VANTEL_NOTARY_ISSUER"])
            for value in env.values():
                if value:
                    self.assertNotIn(value, result.stdout + result.stderr)


# Tools of the packaging that only need to leave a trace here: each appends its
# name and arguments to $FAKE_XCRUN_LOG, where the fake xcrun writes its arguments. ditto copies (or writes the zip), and
# hdiutil create writes the image file, so later steps find what they expect.
RECORDER = """#!/bin/bash
set -euo pipefail
echo "$(basename "$0") $*" >> "$FAKE_XCRUN_LOG"
case $(basename "$0") in
  uname) echo Darwin ;;
  ditto) if [[ $1 == -c ]]; then touch "${@: -1}"; else cp -R "$1" "$2"; fi ;;
  hdiutil) touch "${@: -1}" ;;
esac
"""


class Notarization(unittest.TestCase):
    """A real run on a "Mac": the submission's verdict decides the step."""

    def run_package(self, temp, env_extra):
        build = temp / "build"
        app = build / BUNDLE / "Contents"
        (app / "MacOS").mkdir(parents=True)
        (app / "Resources" / "assets").mkdir(parents=True)
        (app / "MacOS" / "Vantel Installer").write_text("")
        tools = temp / "tools"
        tools.mkdir()
        for name in ("uname", "ditto", "codesign", "hdiutil", "spctl"):
            (tools / name).write_text(RECORDER)
            (tools / name).chmod(0o755)
        log = temp / "calls.log"
        env = {"PATH": f"{tools}:{FAKE_TOOLS}:{os.environ['PATH']}", "FAKE_XCRUN_LOG": str(log), **env_extra}
        # --build-dir is this fake bundle's folder, as on a Mac.
        command = [str(SCRIPT), "--build-dir", str(build), "--out", str(temp / "out"), "default"]
        result = subprocess.run(command, env={**os.environ, **SECRETS, **env}, capture_output=True, text=True,
                                timeout=120)
        calls = log.read_text().splitlines() if log.exists() else []
        return result, calls

    def test_verdicts(self):
        cases = [
            # (name, environment, exit status, texts in stderr)
            ("accepted", {"FAKE_NOTARY_STATUS": "Accepted"}, 0, []),
            ("invalid", {"FAKE_NOTARY_STATUS": "Invalid"}, 1,
             ["notarization of", "failed: Invalid", "not signed with a valid Developer ID certificate"]),
            ("rejected", {"FAKE_NOTARY_STATUS": "Rejected"}, 1, ["failed: Rejected"]),
            ("unreadable answer", {"FAKE_NOTARY_ANSWER": "Error: HTTP status code: 401"}, 1,
             ["Error: HTTP status code: 401", "failed: no readable verdict"]),
        ]
        for name, env, status, texts in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                result, calls = self.run_package(Path(temp), env)
                self.assertEqual(result.returncode, status, result.stderr)
                for text in texts:
                    self.assertIn(text, result.stderr)
                staples = [c for c in calls if c.startswith("stapler staple")]
                logs = [c for c in calls if c.startswith("notarytool log")]
                if status == 0:
                    # The bundle's and the image's submissions, each stapled.
                    self.assertEqual(len(staples), 2)
                    self.assertEqual(logs, [])
                    self.assertIn("notarized:", result.stdout)
                else:
                    # Stopped at the first submission, before anything is stapled.
                    self.assertEqual(staples, [])
                    self.assertEqual(len([c for c in calls if c.startswith("notarytool submit")]), 1)
                    self.assertFalse(any(c.startswith("hdiutil") for c in calls))
                    self.assertEqual(len(logs), 0 if name == "unreadable answer" else 1)
                for value in SECRETS.values():
                    self.assertNotIn(value, result.stdout + result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--executable", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
