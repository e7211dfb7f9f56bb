#!/usr/bin/env python3
"""The test command's order of work: the trees after the first are built while the tests run, at
the lowest priority; each tree's tests wait for its build; a failed build or test phase fails the
run with its output shown, and leaves no build running behind it.

scripts/test runs here in a copy of the scripts folder, with cmake, ctest and the package query
replaced by stand-ins that log what they are asked (and their niceness) and take a moment.

Usage: test_command_test.py SOURCE_DIR
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1))

# A cmake or ctest stand-in: logs "start|end kind preset niceness", takes the time that
# STUB_SLEEP_<kind>_<preset> asks (0.3 s by default), waits (up to four minutes) until the log
# holds the line that STUB_AWAIT_<kind>_<preset> names, and fails where STUB_FAIL names the call.
# The awaited line makes a test of what runs beside what independent of the machine's speed: a
# build at the lowest priority waits for a core as long as other tests keep the machine busy (on
# two cores under the sanitizers' tests, for minutes).
STUB = r"""#!/usr/bin/env bash
tool=$(basename "$0")
preset=""
for arg in "$@"; do case "$arg" in --preset) next=1;; *) [ -n "$next" ] && preset=$arg && next="";; esac; done
kind=configure
case "$*" in --build*) kind=build;; esac
[ "$tool" = ctest ] && kind=test
echo "start $kind $preset $(nice)" >>"$STUB_LOG"
var="STUB_SLEEP_${kind}_${preset}"
sleep "${!var:-0.3}"
var="STUB_AWAIT_${kind}_${preset}"
if [ -n "${!var:-}" ]; then
  for _ in $(seq 960); do
    grep -q "^${!var}" "$STUB_LOG" && break
    sleep 0.25
  done
fi
echo "end $kind $preset" >>"$STUB_LOG"
if [ "${STUB_FAIL:-}" = "$kind $preset" ]; then
  echo "stub $kind $preset failed on purpose"
  exit 1
fi
"""

# The includes check's stand-in: logs "start|end check includes niceness tree" and fails where
# STUB_FAIL says "check includes".
CHECK_STUB = r"""#!/usr/bin/env bash
echo "start check includes $(nice) $1" >>"$STUB_LOG"
sleep 0.3
echo "end check includes" >>"$STUB_LOG"
if [ "${STUB_FAIL:-}" = "check includes" ]; then
  echo "stub check includes failed on purpose"
  exit 1
fi
"""


class TestCommandTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="kelvor-test-command-")
        scripts = os.path.join(self.tree, "scripts")
        os.makedirs(scripts)
        for name in ("test", "deps.sh", "slowest-tests"):
            shutil.copy(os.path.join(SOURCE_DIR, "scripts", name), scripts)
        os.makedirs(os.path.join(self.tree, "tests", "fuzz"))
        open(os.path.join(self.tree, "tests", "fuzz", "fuzz_x.cpp"), "w").close()
        self.bin = os.path.join(self.tree, "bin")
        os.makedirs(self.bin)
        self.write_tool(os.path.join(scripts, "check-layers"), "#!/bin/sh\nexit 0\n")
        self.write_tool(os.path.join(scripts, "check-includes"), CHECK_STUB)
        for tool in ("cmake", "ctest"):
            self.write_tool(os.path.join(self.bin, tool), STUB)
        self.write_tool(os.path.join(self.bin, "dpkg-query"),
                        "#!/bin/sh\necho 'install ok installed'\n")
        self.log = os.path.join(self.tree, "calls.log")

    def tearDown(self):
        shutil.rmtree(self.tree, ignore_errors=True)

    @staticmethod
    def write_tool(path, text):
        with open(path, "w", encoding="utf-8") as tool:
            tool.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def run_command(self, prefix=(), **settings):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"],
                   STUB_LOG=self.log, **settings)
        for name in ("KELVOR_SKIP_TSAN", "KELVOR_SKIP_FUZZ"):
            env.pop(name, None)
        result = subprocess.run([*prefix, os.path.join(self.tree, "scripts", "test")], env=env,
                                capture_output=True, text=True, timeout=300, check=False)
        with open(self.log, encoding="utf-8") as log:
            calls = [line.split() for line in log]
        return result, calls

    @staticmethod
    def index(calls, *call):
        return next(i for i, each in enumerate(calls) if tuple(each[:len(call)]) == call)

    def test_later_trees_build_at_low_priority_while_the_tests_run(self):
        result, calls = self.run_command(STUB_AWAIT_test_dev="start build opt")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for preset in ("opt", "tsan", "fuzz"):
            start = calls[self.index(calls, "start", "build", preset)]
            self.assertEqual(start[3], "19", preset + " built at niceness " + start[3])
            # A tree's tests start only once it is built.
            self.assertLess(self.index(calls, "end", "build", preset),
                            self.index(calls, "start", "test", preset))
        # The dev tests run at the command's own priority, the optimised tree builds beside them.
        self.assertEqual(calls[self.index(calls, "start", "test", "dev")][3], "0")
        self.assertLess(self.index(calls, "end", "build", "dev"),
                        self.index(calls, "start", "build", "opt"))
        self.assertLess(self.index(calls, "start", "build", "opt"),
                        self.index(calls, "end", "test", "dev"))
        for phase in ("dev configure+build", "opt configure+build", "fuzz tests", "total"):
            self.assertIn(phase, result.stdout)

    def test_a_build_status_read_before_it_is_written_does_not_fail_the_run(self):
        # strace holds every write into the optimised tree's status file (and into the name it is
        # first written under) for longer than the waiting side takes to look again: the writer
        # stops between making the file and writing it, while the tests wait for that build.
        status = os.path.join(self.tree, "build", "phases", "opt.status")
        strace = ["strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-P", status,
                  "-P", status + ".part", "-e", "trace=write",
                  "-e", "inject=write:delay_enter=4000000"]
        result, calls = self.run_command(prefix=strace, STUB_AWAIT_test_dev="end build opt")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"opt configure\+build .* ok")
        self.assertIn(["start", "test", "opt", "0"], calls)

    def test_a_failed_build_beside_the_tests_fails_the_run_with_its_output(self):
        result, calls = self.run_command(STUB_FAIL="build tsan")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("stub build tsan failed on purpose", result.stderr)
        self.assertRegex(result.stdout, r"tsan configure\+build .*FAILED")
        self.assertEqual([c for c in calls if c[:2] == ["start", "test"] and c[2] != "dev"
                          and c[2] != "opt"], [])
        self.assertFalse(any(c[1:3] == ["build", "fuzz"] for c in calls))

    def test_the_includes_check_runs_beside_the_dev_tests_and_its_failure_fails_the_run(self):
        result, calls = self.run_command(STUB_FAIL="check includes",
                                         STUB_AWAIT_test_dev="end check includes")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("stub check includes failed on purpose", result.stderr)
        self.assertRegex(result.stdout, r"includes check .*FAILED")
        check = calls[self.index(calls, "start", "check", "includes")]
        self.assertEqual(check[3:], ["19", "build/dev"])
        self.assertLess(self.index(calls, "end", "build", "dev"),
                        self.index(calls, "start", "check", "includes"))
        # No later tree is built or tested once the check failed.
        self.assertFalse(any(c[2] in ("opt", "tsan", "fuzz") for c in calls))

    def test_a_run_that_fails_before_the_builds_beside_the_tests_shows_none_of_an_earlier_one(self):
        phases = os.path.join(self.tree, "build", "phases")
        os.makedirs(phases)
        with open(os.path.join(phases, "opt.line"), "w", encoding="utf-8") as line:
            line.write("900\topt configure+build    900s    300s  ok (an earlier run)")
        result, calls = self.run_command(STUB_FAIL="build dev")
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"dev configure\+build .*FAILED")
        self.assertNotIn("an earlier run", result.stdout)
        self.assertFalse(any(c[2] != "dev" for c in calls))

    def test_a_failed_test_phase_stops_the_builds_beside_it(self):
        result, calls = self.run_command(STUB_FAIL="test dev", STUB_AWAIT_test_dev="start build opt",
                                         STUB_SLEEP_build_opt="30")
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"dev tests .*FAILED")
        time.sleep(1)
        with open(self.log, encoding="utf-8") as log:
            after = [line.split() for line in log]
        # The optimised build was under way and was stopped: it never ended, nothing came after.
        self.assertIn(["start", "build", "opt", "19"], calls)
        self.assertNotIn(["end", "build", "opt"], after)
        self.assertEqual(len(after), len(calls))


if __name__ == "__main__":
    unittest.main()
