#!/usr/bin/env python3
"""A release configuration: no development location of the resource files is
compiled in (the program would read the build machine's source tree first),
and the development-only install settings are refused."""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
SERVICE_SETTINGS = [
    "-DVANTEL_API_BASE=https://api.example.com",
    "-DVANTEL_COLLECT_ENDPOINT=https://collect.example.com",
    "-DVANTEL_MEASUREMENT_ID=G-EXAMPLE",
    "-DVANTEL_TEAM_ID=ABCDE12345",
]


def configure(binary_dir, *extra):
    env = dict(os.environ, VANTEL_API_SECRET="ReleaseTestSecret")
    return subprocess.run(["cmake", "--preset", "release", "-B", str(binary_dir), *SERVICE_SETTINGS, *extra],
                          cwd=ROOT, env=env, capture_output=True, text=True, timeout=280)


def generated_settings(binary_dir):
    text = (Path(binary_dir) / "generated/app/build_settings.hpp").read_text()
    values = dict(re.findall(r'(k\w+) = R"vantel_setting\((.*?)\)vantel_setting"', text))
    values.update(re.findall(r"(k\w+) = (true|false);", text))
    return values


def preset_cache_variables(name):
    presets = {p["name"]: p for p in json.loads((ROOT / "CMakePresets.json").read_text())["configurePresets"]}

    def resolve(preset):
        merged = {}
        inherits = preset.get("inherits", [])
        # Earlier parents win over later ones; the preset itself over all.
        for parent in reversed([inherits] if isinstance(inherits, str) else inherits):
            merged.update(resolve(presets[parent]))
        merged.update(preset.get("cacheVariables", {}))
        return merged

    return resolve(presets[name])


class ReleaseConfigure(unittest.TestCase):
    def test_no_development_location(self):
        with tempfile.TemporaryDirectory() as temp:
            result = configure(Path(temp) / "build")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            settings = generated_settings(Path(temp) / "build")
            self.assertEqual(settings.get("kDevResourceDir"), "")
            self.assertEqual(settings.get("kDevApplicationsDir"), "")
            self.assertEqual(settings.get("kDevAcceptAdHoc"), "false")
            self.assertEqual(settings.get("kTeamId"), "ABCDE12345")

    def test_macos_release_keeps_it_empty(self):
        # That preset only configures on a Mac; what it would be given is read here.
        variables = preset_cache_variables("macos-release")
        self.assertEqual(variables.get("VANTEL_DEV_RESOURCE_DIR"), "")
        self.assertEqual(variables.get("VANTEL_RELEASE_CHECK"), "ON")
        self.assertNotIn("VANTEL_DEV_APPLICATIONS_DIR", variables)
        self.assertNotIn("VANTEL_DEV_ACCEPT_AD_HOC", variables)

    def test_development_install_settings_are_refused(self):
        cases = [
            ("a scratch applications folder", "-DVANTEL_DEV_APPLICATIONS_DIR=/tmp/Applications"),
            ("ad-hoc signatures", "-DVANTEL_DEV_ACCEPT_AD_HOC=ON"),
        ]
        for name, setting in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                result = configure(Path(temp) / "build", setting)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                # CMake wraps the message's lines.
                self.assertIn("are for development builds", " ".join(result.stderr.split()))
                self.assertFalse((Path(temp) / "build/generated/app/build_settings.hpp").exists())


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
