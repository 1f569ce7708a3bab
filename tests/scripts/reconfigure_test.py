#!/usr/bin/env python3
"""Configures the project twice in a scratch tree, an hour apart on the clock CMake reads
(SOURCE_DATE_EPOCH), and checks that the second configure leaves every file the build reads as the
first one wrote it: the generated headers, the resource lists and the build steps' own settings.
scripts/build configures before every build, so a file rewritten here would recompile all that
includes it, and relink the program, on every start through scripts/run.

    tests/scripts/reconfigure_test.py <source dir> <cmake> [generator]

The scratch tree leaves out the tests and the benchmarks, which keeps the two configures short.
"""

import hashlib
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = CMAKE = None
GENERATOR = "Ninja"

# CMake's and the build tool's own bookkeeping, rewritten by every configure: the build tool
# compares its commands, not these files' times.
BOOKKEEPING_NAMES = {"CMakeCache.txt", "build.ninja", "rules.ninja", "Makefile", "compile_commands.json",
                     "CMakeOutput.log", "CMakeError.log", "CMakeConfigureLog.yaml", "cmake.check_cache",
                     "cmake.verify_globs", "TargetDirectories.txt", "Makefile.cmake", "Makefile2",
                     "progress.marks"}
# The compiler's identification, written by the first configure alone.
COMPILER_ID = re.compile(r"(^|/)CMakeFiles/\d[^/]*/")


def is_bookkeeping(path):
    name = os.path.basename(path)
    return name in BOOKKEEPING_NAMES or name.endswith(".cmake") or COMPILER_ID.search(path) is not None


def snapshot(tree):
    """Path below `tree` -> (modification time, digest of the content), bookkeeping left out."""
    files = {}
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, tree)
            if is_bookkeeping(relative) or os.path.islink(path):
                continue
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            files[relative] = (os.stat(path).st_mtime_ns, digest)
    return files


def configure(tree, epoch):
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
    subprocess.run([CMAKE, "-S", SOURCE, "-B", tree, "-G", GENERATOR, "-DQUARVELIN_TESTS=OFF",
                    "-DQUARVELIN_BENCH=OFF"], env=environment, check=True, stdout=subprocess.DEVNULL)


class Reconfigure(unittest.TestCase):
    def test_a_second_configure_rewrites_nothing_the_build_reads(self):
        with tempfile.TemporaryDirectory() as tree:
            configure(tree, 1767225600)
            first = snapshot(tree)
            self.assertTrue(any(path.endswith("BuildInfo.h") for path in first), "the configure wrote no BuildInfo.h")
            configure(tree, 1767225600 + 3600)
            second = snapshot(tree)
        rewritten = sorted(path for path in first if path in second and first[path] != second[path])
        self.assertEqual(rewritten, [], "the second configure rewrote files the build reads")
        self.assertEqual(sorted(set(second) - set(first)), [], "the second configure wrote new files")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SOURCE, CMAKE = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        GENERATOR = sys.argv[3]
    unittest.main(argv=sys.argv[:1])
