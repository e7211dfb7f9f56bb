#!/usr/bin/env python3
"""The demo builds what it runs and nothing else: scripts/demo builds the demo target, which
reaches every program, library and pack that the script runs from the build tree, and no test or
benchmark source or program.

Usage: demo_build_test.py SOURCE_DIR BINARY_DIR
"""

import os
import re
import subprocess
import sys
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
BINARY_DIR = os.path.abspath(sys.argv.pop(1))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "demo")


def demo_inputs():
    """Every file the demo target is built from, its programs and the outputs on the way among
    them: the nodes of the build graph that ninja draws for the target."""
    result = subprocess.run(["ninja", "-C", BINARY_DIR, "-t", "graph", "demo"],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise AssertionError("ninja -t graph demo: " + result.stdout + result.stderr)
    # A node's line is '"id" [label="path"]'; an edge's line, labelled with its rule, names two.
    nodes = re.findall(r'^"[^"]+" \[label="([^"]+)"', result.stdout, re.MULTILINE)
    return [os.path.normpath(os.path.join(BINARY_DIR, node)) for node in nodes]


class DemoBuildTest(unittest.TestCase):
    def setUp(self):
        with open(SCRIPT, encoding="utf-8") as script:
            self.script = script.read()

    def test_the_script_builds_the_demo_target_alone(self):
        builds = re.findall(r"^\s*cmake --build .*$", self.script, re.MULTILINE)
        self.assertTrue(builds, "scripts/demo builds nothing")
        for line in builds:
            self.assertRegex(line, r"--target demo\b", line)

    def test_the_target_reaches_what_the_script_runs_and_no_test_or_benchmark(self):
        inputs = demo_inputs()
        used = sorted(set(re.findall(r'\$build/([A-Za-z0-9_./-]+)', self.script)))
        self.assertTrue(used, "scripts/demo names nothing of the build tree")
        for path in used:
            built = os.path.join(BINARY_DIR, path)
            # A folder (the packs' res/) is reached through the files built into it.
            self.assertTrue(any(each == built or each.startswith(built + os.sep)
                                for each in inputs), path + " is not built by the demo target")
        for folder in ("tests", "bench"):
            for tree in (SOURCE_DIR, BINARY_DIR):
                prefix = os.path.join(tree, folder) + os.sep
                strays = [each for each in inputs if each.startswith(prefix)]
                self.assertEqual(strays, [], "the demo target builds " + folder)

    def test_the_program_runs_from_the_phones_root_where_the_phone_layer_starts_it(self):
        # The phone layer starts KELVOR_ROOT/kelvornav for a request that finds the program
        # ended: the demo phone's root holds the program the demo runs.
        root = re.search(r'KELVOR_ROOT="\$PWD/([^"]+)"', self.script)
        self.assertIsNotNone(root, "scripts/demo runs the program without KELVOR_ROOT")
        laid = root.group(1) + "/kelvornav"
        self.assertTrue('cp "$build/root/kelvornav" "' + laid + '"' in self.script,
                        "the demo phone's root is not given the program")
        runs = re.findall(r'timeout "\$program_limit" "([^"]+)"', self.script)
        self.assertTrue(runs, "scripts/demo runs no program")
        for program in runs:
            self.assertEqual(program, laid)

    def test_the_readme_says_how_each_tool_it_names_is_built(self):
        # A tool of build/<preset>/tools/ that the demo target does not build is named in a
        # build command of the README.
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as readme:
            text = readme.read()
        inputs = demo_inputs()
        commands = " ".join(re.findall(r"cmake --build .*--target ([^\n`]+)", text))
        named = sorted(set(re.findall(r"^- `([a-z]+)/\1\b", text, re.MULTILINE)))
        self.assertIn("nmeadump", named)
        for tool in named:
            built = os.path.join(BINARY_DIR, "tools", tool, tool)
            if built in inputs:
                continue
            self.assertRegex(commands, r"\b" + tool + r"\b",
                             tool + " is neither built by the demo nor named in a build command")


if __name__ == "__main__":
    unittest.main()
