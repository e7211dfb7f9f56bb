#!/usr/bin/env python3
"""cmake/unity.py: batches without clashing file-local names, and the fallback of a batch that
does not compile as one.

Usage: unity_test.py SOURCE_DIR CXX_COMPILER
"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")
COMPILER = sys.argv.pop(1) if len(sys.argv) > 1 else "c++"
SCRIPT = os.path.join(SOURCE_DIR, "cmake", "unity.py")
sys.path.insert(0, os.path.join(SOURCE_DIR, "cmake"))
import unity  # noqa: E402

# Files of one target, each keeping names to itself: a and b both define helper put8 with the
# same parameters; c overloads it with others, which would take calls meant for a's; d's helper
# clashes with e's class; f changes how later files read (a using-directive); g defines a macro
# of a; h's alias hides the class that i takes from its header; j means gtest's namespace where
# i's header declares one of the same name nearer.
FILES = {
    "a.cpp": "namespace k {\nnamespace {\nvoid put8(int& out, int v) { out = v; }\n"
             "#define WIDE 2\n}  // namespace\nint a() { int o = 0; put8(o, 1); return o; }\n}\n",
    "b.cpp": "namespace k {\nnamespace {\n// a comment: void fake(int) {}\n"
             "void put8(int& out, int v) { out = v + 1; }\n}  // namespace\n"
             "int b() { int o = 0; put8(o, 1); return o; }\n}\n",
    "c.cpp": "namespace k {\nnamespace {\nvoid put8(long& out, long v) { out = v; }\n"
             "constexpr int kSize = 3;\n}\nint c() { long o = 0; put8(o, kSize); return int(o); }\n}\n",
    "d.cpp": "namespace k {\nnamespace {\nint helper() { return 4; }\n}\n"
             "int d() { return helper(); }\n}\n",
    "e.cpp": "namespace k {\nstruct helper { int v = 5; };\nint e() { return helper().v; }\n}\n",
    "f.cpp": "namespace k {\nusing namespace std;\nint f() { return 6; }\n}\n",
    "g.cpp": "#define WIDE 3\nnamespace k {\nint g() { return WIDE; }\n}\n",
    "h.cpp": "namespace k {\nnamespace {\nusing Bytes = int;\n}\nint h() { return Bytes(7); }\n}\n",
    "fakes.h": "#pragma once\nnamespace k {\nstruct Bytes { int size() const { return 8; } };\n"
               "namespace testing {\nint textOf(int v);\n}\n}\n",
    "j.cpp": "namespace testing { struct Test {}; }\nnamespace k {\n"
             "struct JTest : testing::Test {};\n}\n",
    "i.cpp": '#include "fakes.h"\nnamespace k {\nint i() { return Bytes().size(); }\n}\n',
    # p and q keep the same alias, which may be declared again; r's names another type.
    "p.cpp": "namespace k {\nnamespace {\nusing Row = long;\n}\nRow p() { return 1; }\n}\n",
    "q.cpp": "namespace k {\nnamespace {\nusing Row =  long;\n}\nRow q() { return 2; }\n}\n",
    "r.cpp": "namespace k {\nnamespace {\nusing Row = short;\n}\nRow r() { return 3; }\n}\n",
}


def write_tree(folder, files):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(text)


class DealTest(unittest.TestCase):
    def test_clashing_files_are_apart_and_the_others_together(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, FILES)
            paths = [os.path.join(folder, name) for name in sorted(FILES) if name.endswith(".cpp")]
            batches = [[os.path.basename(p) for p in batch] for batch in unity.deal(paths, 8)]
        together = {name: i for i, batch in enumerate(batches) for name in batch}
        self.assertEqual(sorted(together), sorted(f for f in FILES if f.endswith(".cpp")))
        for one, other in [("a.cpp", "b.cpp"), ("d.cpp", "e.cpp"), ("a.cpp", "g.cpp"),
                           ("h.cpp", "i.cpp"), ("i.cpp", "j.cpp"), ("a.cpp", "c.cpp")]:
            self.assertNotEqual(together[one], together[other], batches)
        self.assertEqual(together["d.cpp"], together["a.cpp"], batches)
        self.assertEqual(together["p.cpp"], together["q.cpp"], batches)
        self.assertNotEqual(together["p.cpp"], together["r.cpp"], batches)
        self.assertIn(["f.cpp"], batches)

    def test_files_whose_headers_define_a_type_of_one_name_are_apart(self):
        # Two headers define k::Timer; a third only declares it, and one defines a Timer in
        # another namespace: only the files of the two definitions must not meet.
        headers = {
            "timer.h": "#pragma once\nnamespace k {\nclass Timer { public: int v = 1; };\n}\n",
            "queue.h": "#pragma once\nnamespace k {\nstruct Timer { int id; };\n}\n",
            "forward.h": "#pragma once\nnamespace k {\nclass Timer;\n}\n",
            "other.h": "#pragma once\nnamespace w {\nstruct Timer { int id; };\n}\n",
        }
        files = dict(headers)
        for name, header in [("k", "timer.h"), ("m", "forward.h"), ("n", "other.h"),
                             ("l", "queue.h")]:
            files[name + ".cpp"] = '#include "%s"\nnamespace k {\nint %s() { return 1; }\n}\n' % (
                header, name)
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, files)
            paths = [os.path.join(folder, name) for name in ("k.cpp", "m.cpp", "n.cpp", "l.cpp")]
            batches = [[os.path.basename(p) for p in batch]
                       for batch in unity.deal(paths, 8, unity.Reader([folder]))]
        self.assertEqual(batches, [["k.cpp", "m.cpp", "n.cpp"], ["l.cpp"]])

    def test_a_batch_holds_at_most_its_size_and_they_are_even(self):
        names = ["n%02d.cpp" % i for i in range(10)]
        batches = unity.deal(names, 4, names_of=lambda path: {path})
        self.assertEqual([len(b) for b in batches], [4, 4, 2])
        batches = unity.deal(names, 8, names_of=lambda path: {path})
        self.assertEqual([len(b) for b in batches], [5, 5])

    def test_files_that_clash_are_placed_first_so_that_the_batches_stay_full(self):
        # c and d both define x: dealt in the order given, a and b would fill the first batch
        # and c and d each open one.
        names = {"a": {"a"}, "b": {"b"}, "c": {"x"}, "d": {"x"}}
        batches = unity.deal(list(names), 2, names_of=lambda path: names[path])
        self.assertEqual(batches, [["a", "c"], ["b", "d"]])

    def test_the_sets_of_a_target_are_batched_apart_under_their_own_group_names(self):
        # s1..s3 and t1..t2 clash in nothing, but the t files are a set of their own.
        files = {"%s.cpp" % n: "namespace k {\nint %s() { return 1; }\n}\n" % n
                 for n in ("s1", "s2", "s3", "t1", "t2")}
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, files)
            listing = os.path.join(folder, "list.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write("lib\t%s\ts1.cpp;s2.cpp;s3.cpp\n" % folder)
                out.write("lib@app\t%s\tt1.cpp;t2.cpp\n" % folder)
            output = os.path.join(folder, "groups.cmake")
            self.assertEqual(unity.write_groups(8, output, listing, [folder]), 0)
            with open(output, encoding="utf-8") as text:
                rows = [line for line in text.read().splitlines() if line.startswith("set_")]
        self.assertEqual(len(rows), 2, rows)
        self.assertIn("s1.cpp", rows[0])
        self.assertIn("s3.cpp", rows[0])
        self.assertNotIn("t1.cpp", rows[0])
        self.assertTrue(rows[0].endswith('TARGET_DIRECTORY lib PROPERTIES UNITY_GROUP "lib_0")'),
                        rows[0])
        self.assertIn("t1.cpp", rows[1])
        self.assertIn("t2.cpp", rows[1])
        self.assertTrue(rows[1].endswith('TARGET_DIRECTORY lib PROPERTIES UNITY_GROUP "lib_app_0")'),
                        rows[1])


class CompileTest(unittest.TestCase):
    def compile_batch(self, folder, names):
        unity_dir = os.path.join(folder, "Unity")
        os.makedirs(unity_dir, exist_ok=True)
        source = os.path.join(unity_dir, "unity_t_0_cxx.cxx")
        with open(source, "w", encoding="utf-8") as out:
            out.write("/* generated by CMake */\n\n")
            for name in names:
                out.write('#include "%s"\n\n' % os.path.join(folder, name))
        obj = os.path.join(folder, "batch.o")
        depfile = obj + ".d"
        log = os.path.join(folder, "fallbacks.txt")
        run = subprocess.run([sys.executable, SCRIPT, "compile", log, COMPILER, "-std=c++20",
                              "-MD", "-MT", obj, "-MF", depfile, "-o", obj, "-c", source],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return run, obj, depfile, log

    def symbols(self, obj):
        return subprocess.run(["nm", "-C", obj], stdout=subprocess.PIPE, text=True,
                              check=True).stdout

    def test_a_batch_with_a_clash_is_compiled_apart_into_one_object(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, FILES)
            run, obj, depfile, log = self.compile_batch(folder, ["a.cpp", "b.cpp", "d.cpp"])
            self.assertEqual(run.returncode, 0, run.stdout)
            symbols = self.symbols(obj)
            for function in ("k::a()", "k::b()", "k::d()"):
                self.assertIn(function, symbols)
            with open(depfile, encoding="utf-8") as deps:
                text = deps.read()
            self.assertTrue(text.startswith(obj + ":"), text)
            for name in ("a.cpp", "b.cpp", "d.cpp"):
                self.assertIn(os.path.join(folder, name), text)
            self.assertIn("did not compile as one", run.stdout)
            with open(log, encoding="utf-8") as noted:
                self.assertIn("b.cpp", noted.read())

    def test_a_batch_that_compiles_is_one_object_and_no_note(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, FILES)
            run, obj, _, log = self.compile_batch(folder, ["a.cpp", "c.cpp", "d.cpp"])
            self.assertEqual(run.returncode, 0, run.stdout)
            self.assertIn("k::c()", self.symbols(obj))
            self.assertFalse(os.path.exists(log))

    def test_a_file_that_does_not_compile_alone_fails_with_its_own_error(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, dict(FILES, **{"bad.cpp": "int bad() { return missing; }\n"}))
            run, obj, _, _ = self.compile_batch(folder, ["a.cpp", "bad.cpp", "d.cpp"])
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("bad.cpp", run.stdout)
            self.assertIn("missing", run.stdout)
            self.assertFalse(os.path.exists(obj))


if __name__ == "__main__":
    unittest.main()
