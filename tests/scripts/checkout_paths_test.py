#!/usr/bin/env python3
"""The README's scripts wherever a checkout lies: in a path with a space, accented letters, ":" and
",", and reached through a symbolic link. Each case runs the real script in a scratch tree that
holds a copy of it with small stand-ins for what it calls, so nothing of the project is built.

    tests/scripts/checkout_paths_test.py <source dir>

scripts/test: both trees' tests run whatever the other's came to, the failures of each are named and
the run ends non-zero; the sanitized tree's programs take the leak suppressions from a path the
sanitizers split at its space, ":" and ",".
scripts/build: a tree configured through a link and again by its real path is one tree; the second
build does nothing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None
# Where a newcomer keeps a checkout, and what the sanitizers split their options at.
AWKWARD = os.path.join("My Projects", "Quarvelin déjà: a,b", "q")


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def copy_script(tree, name):
    target = os.path.join(tree, name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy(os.path.join(SOURCE, name), target)
    os.chmod(target, 0o755)


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)


class TestScript(ScratchTest):
    """scripts/test with stand-ins: install-deps and build do nothing, unshare runs the given tree's
    ctest without a namespace, and ctest fails the plain tree and runs a leaking program built with
    AddressSanitizer in the other."""

    def setUp(self):
        super().setUp()
        compiler = shutil.which("g++")
        if not compiler:
            self.skipTest("no g++")
        self.tree = os.path.join(self.dir, AWKWARD)
        copy_script(self.tree, "scripts/test")
        copy_script(self.tree, "scripts/lib/sanitizer-path.sh")
        write(os.path.join(self.tree, "scripts/install-deps"), "#!/bin/sh\n", 0o755)
        write(os.path.join(self.tree, "scripts/build"), '#!/bin/sh\nmkdir -p "$1"\n', 0o755)
        write(os.path.join(self.tree, "tests/lsan.supp"), "leak:qv_leaky\n")

        # A leak that the suppressions excuse: the program ends with 0 only when the leak checker
        # read them.
        self.leaky = os.path.join(self.dir, "leaky")
        write(self.leaky + ".cpp", "#include <cstdlib>\n"
                                   "__attribute__((noinline)) void* qv_leaky() { return std::malloc(64); }\n"
                                   "void* volatile kept;\n"
                                   "int main() { kept = qv_leaky(); kept = nullptr; return 0; }\n")
        subprocess.run([compiler, "-g", "-O0", "-fsanitize=address", "-o", self.leaky, self.leaky + ".cpp"],
                       check=True, capture_output=True)

        self.bin = os.path.join(self.dir, "bin")
        write(os.path.join(self.bin, "unshare"), '#!/bin/bash\ncd "${@: -1}" && exec ctest\n', 0o755)
        write(os.path.join(self.bin, "ctest"),
              '#!/bin/sh\n'
              'case $PWD in\n'
              '  */build) mkdir -p Testing/Temporary && printf "7:Plain.Fails\\n" >Testing/Temporary/LastTestsFailed.log'
              ' && exit 8 ;;\n'
              '  */build-asan) touch ran && exec "%s" ;;\n'
              'esac\n'
              'exit 99\n' % self.leaky, 0o755)

    def run_test_script(self):
        """The scratch tree's scripts/test with the stand-ins first on PATH."""
        environment = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""))
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            environment.pop(name, None)
        return subprocess.run([os.path.join(self.tree, "scripts/test")], capture_output=True, text=True,
                              env=environment)

    def test_both_trees_run_and_each_ones_failures_are_named(self):
        done = self.run_test_script()
        output = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, output)
        self.assertTrue(os.path.exists(os.path.join(self.tree, "build-asan/ran")), output)
        self.assertIn("== failed in build:\n   Plain.Fails\n", done.stdout, output)
        self.assertNotIn("failed in build-asan", done.stdout, output)
        self.assertNotIn("Sanitizer", output)

    def test_a_tree_whose_tests_all_pass_passes(self):
        write(os.path.join(self.bin, "ctest"),
              '#!/bin/sh\ncase $PWD in */build-asan) exec "%s" ;; esac\nexit 0\n' % self.leaky, 0o755)
        done = self.run_test_script()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("== every test passed in build and build-asan", done.stdout)


    def test_a_run_that_ran_no_test_names_no_earlier_failure(self):
        # An earlier run's list of failures, which ctest leaves when a later run passes.
        write(os.path.join(self.tree, "build/Testing/Temporary/LastTestsFailed.log"), "3:Earlier.Failure\n")
        write(os.path.join(self.bin, "unshare"), "#!/bin/sh\necho 'unshare: Operation not permitted' >&2\nexit 1\n",
              0o755)
        done = self.run_test_script()
        self.assertNotEqual(done.returncode, 0)
        self.assertNotIn("Earlier.Failure", done.stdout)
        self.assertIn("== failed in build:\n   (no test results", done.stdout)
        self.assertIn("== failed in build-asan:\n   (no test results", done.stdout)


class BuildThroughALink(ScratchTest):
    """scripts/build of a small project whose one step copies a file."""

    def setUp(self):
        super().setUp()
        for tool in ("cmake", "ninja"):
            if not shutil.which(tool):
                self.skipTest("no %s" % tool)
        self.real = os.path.join(self.dir, "real", "q")
        copy_script(self.real, "scripts/build")
        write(os.path.join(self.real, "in.txt"), "content\n")
        write(os.path.join(self.real, "CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.20)\n"
              "project(linked LANGUAGES NONE)\n"
              "add_custom_command(OUTPUT out.txt COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/in.txt out.txt\n"
              "                   DEPENDS ${CMAKE_SOURCE_DIR}/in.txt VERBATIM)\n"
              "add_custom_target(copied ALL DEPENDS out.txt)\n")
        self.linked = os.path.join(self.dir, "linked")
        os.symlink(os.path.join(self.dir, "real"), self.linked)

    def build(self, tree):
        done = subprocess.run([os.path.join(tree, "scripts/build"), "t"], capture_output=True, text=True,
                              cwd=tree)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def test_a_tree_reached_through_a_link_and_by_its_real_path_is_one_tree(self):
        self.build(os.path.join(self.linked, "q"))
        out = os.path.join(self.real, "t", "out.txt")
        before = os.stat(out).st_mtime_ns
        with open(os.path.join(self.real, "t", "CMakeCache.txt")) as f:
            home = [line.strip() for line in f if line.startswith("CMAKE_HOME_DIRECTORY:")]
        self.assertEqual(home, ["CMAKE_HOME_DIRECTORY:INTERNAL=" + self.real])
        second = self.build(self.real)
        self.assertEqual(os.stat(out).st_mtime_ns, before, second.stdout)
        self.assertIn("ninja: no work to do.", second.stdout)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
