#!/usr/bin/env python3
"""The optimised tree of the test command: configured as the opt preset configures it, it builds
every program and library that the dev tree builds outside tests/ (g++ compiles all of the
product and its tools optimised), no test suite, and its tests are the explorer's walks of the
optimised program.

Usage: opt_tree_test.py SOURCE_DIR DEV_BINARY_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
DEV_DIR = os.path.abspath(sys.argv.pop(1))
LINKED = re.compile(r"^([^:\s]+): C(?:XX)?_(?:EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|"
                    r"MODULE_LIBRARY)_LINKER__", re.MULTILINE)


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise AssertionError(" ".join(args) + ": " + result.stdout + result.stderr)
    return result.stdout


def linked(tree):
    """The programs and libraries that a tree's default build links, by path in the tree."""
    return set(LINKED.findall(run("ninja", "-C", tree, "-t", "targets", "all")))


class OptTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kelvor-opt-tree-")
        cls.tree = os.path.join(cls.folder, "opt")
        run("cmake", "-S", SOURCE_DIR, "--preset", "opt", "-B", cls.tree)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_it_builds_every_program_and_library_but_the_tests_own(self):
        opt = linked(self.tree)
        product = {path for path in linked(DEV_DIR) if not path.startswith("tests/")}
        self.assertIn("root/kelvornav", product)
        self.assertEqual(sorted(product - opt), [])
        self.assertEqual(sorted(path for path in opt if path.startswith("tests/")), [])

    def test_its_tests_are_the_walks_of_the_optimised_program(self):
        listed = run("ctest", "--test-dir", self.tree, "-N")
        names = re.findall(r"Test\s+#\d+: (\S+)", listed)
        self.assertTrue(names, listed)
        self.assertEqual([name for name in names if not name.startswith("explore_")], [])


if __name__ == "__main__":
    unittest.main()
