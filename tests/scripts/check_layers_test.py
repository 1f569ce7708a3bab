#!/usr/bin/env python3
"""Runs scripts/check-layers on small project trees, one include per tree, and checks it lets
through what points down the layers and stops what points up.

    tests/scripts/check_layers_test.py <path to scripts/check-layers>
"""

import os
import runpy
import subprocess
import sys
import tempfile
import unittest

CHECK = None

UP, DOWN = "fails", "passes"

# (file, its text, the other files the tree holds, what the check must do)
CASES = [
    ("core/Helpers.cpp", '#include "core/Helpers.h"', [], DOWN),
    ("core/Helpers.cpp", '#include "app/Form1.h"', [], UP),
    ("core/Helpers.cpp", '#  include   "app/Form1.h"', [], UP),
    ("core/Helpers.cpp", '#include <app/Form1.h>', [], UP),
    ("core/Helpers.cpp", '#include "../app/Form1.h"', ["app/Form1.h"], UP),
    ("core/Helpers.cpp", '// #include "app/Form1.h"', [], DOWN),
    ("core/Helpers.cpp", '#include "Helpers.h"', ["core/Helpers.h"], DOWN),
    ("core/Helpers.cpp", '#include "moc_Helpers.cpp"', [], DOWN),
    ("core/Helpers.cpp", '#include <QtCore/QString>', [], DOWN),
    ("core/Helpers.cpp", '#include "bench/grid/GridBench.h"', [], UP),
    ("core/Helpers.cpp", '#include "tests/support/FakeClock.h"', [], UP),
    # The platform layers stand side by side; only the grid's view reaches into the grid.
    ("platform/icmp/IcmpService.cpp", '#include "core/Helpers.h"', [], DOWN),
    ("platform/icmp/IcmpService.cpp", '#include "platform/netinfo/NeighbourTable.h"', [], UP),
    ("platform/imagelist/KeyedImageList.cpp", '#include "platform/grid/Grid.h"', [], UP),
    ("platform/grid/view/GridView.cpp", '#include "platform/grid/Grid.h"', [], DOWN),
    ("platform/grid/Grid.cpp", '#include "platform/grid/view/GridView.h"', [], UP),
    ("platform/grid/Grid.cpp", '#include "view/GridView.h"', ["platform/grid/view/GridView.h"], UP),
    ("platform/grid/Grid.cpp", '#include "platform/grid/GridRoutines.h"', [], DOWN),
    ("platform/cellgrid/view/CellGridView.cpp", '#include "platform/cellgrid/CellGrid.h"', [], DOWN),
    ("platform/cellgrid/CellGrid.cpp", '#include "platform/cellgrid/view/CellGridView.h"', [], UP),
    ("platform/cellgrid/view/CellGridView.cpp", '#include "platform/imagelist/KeyedImageList.h"', [], UP),
    ("engine/TaskDispatcher.cpp", '#include "platform/cellgrid/CellGrids.h"', [], DOWN),
    ("platform/shell/Shell.cpp", '#include "browser/WebLinks.h"', [], UP),
    ("platform/newlayer/Thing.cpp", '#include "core/Helpers.h"', [], UP),
    ("app/Form1.cpp", '#include "platform/newlayer/Thing.h"', [], UP),
    # The scanner uses core and platform only; the folders above may use it.
    ("scanner/clsScanner.cpp", '#include "platform/icmp/IcmpService.h"', [], DOWN),
    ("scanner/clsScanner.cpp", '#include "engine/ScanEngine.h"', [], UP),
    ("engine/ScanEngine.cpp", '#include "scanner/clsScanner.h"', [], DOWN),
    # Down the chain core <- platform <- browser <- engine <- ping <- results <- commands <- export/update <- app.
    ("browser/NetBrowser.cpp", '#include "platform/grid/Grid.h"', [], DOWN),
    ("browser/NetBrowser.cpp", '#include "engine/ScanEngine.h"', [], UP),
    ("engine/ScanEngine.cpp", '#include "browser/NetBrowser.h"', [], DOWN),
    ("engine/ScanEngine.cpp", '#include "ping/Sweep.h"', [], UP),
    ("ping/Sweep.cpp", '#include "results/DeviceWriter.h"', [], UP),
    ("results/DeviceWriter.cpp", '#include "ping/Sweep.h"', [], DOWN),
    ("commands/Toolbars.cpp", '#include "export/GridExport.h"', [], UP),
    ("export/GridExport.cpp", '#include "update/UpdateFeed.h"', [], UP),
    ("update/UpdateFeed.cpp", '#include "commands/Toolbars.h"', [], DOWN),
    ("app/Form1.cpp", '#include "update/UpdateFeed.h"', [], DOWN),
    # Built files go to the window only; the tools serve the build and nothing in the program.
    ("app/Form1.cpp", '#include "resources/ProgramResources.h"', [], DOWN),
    ("browser/NetBrowser.cpp", '#include "resources/ProgramResources.h"', [], UP),
    ("resources/ProgramResources.cpp", '#include "platform/imagelist/KeyedImageList.h"', [], DOWN),
    ("resources/ProgramResources.cpp", '#include "app/Form1.h"', [], UP),
    ("app/Form1.cpp", '#include "tools/IconManifest.h"', [], UP),
    ("tools/IconListBuilder.cpp", '#include "resources/ProgramResources.h"', [], UP),
    ("tools/apps/quarvelin_iconlists.cpp", '#include "tools/IconListBuilder.h"', [], DOWN),
    # A test uses the shared fakes and anything but the folders above the one it tests.
    ("tests/core/Helpers_test.cpp", '#include "support/FakeClock.h"', [], DOWN),
    ("tests/core/Helpers_test.cpp", '#include "platform/grid/Grid.h"', [], UP),
    ("tests/platform/icmp/IcmpService_labtest.cpp", '#include "platform/netinfo/NeighbourTable.h"', [], DOWN),
    ("tests/platform/grid/GridView_test.cpp", '#include "platform/grid/view/GridView.h"', [], DOWN),
    ("tests/platform/grid/Grid_test.cpp", '#include "browser/NetBrowser.h"', [], UP),
    ("tests/tools/IconListBuilder_test.cpp", '#include "resources/ProgramResources.h"', [], DOWN),
    ("tests/browser/NetBrowser_test.cpp", '#include "app/Form1.h"', [], UP),
    ("tests/unknown/Thing_test.cpp", '#include "core/Helpers.h"', [], UP),
    ("tests/support/FakeHost.h", '#include "app/Form1.h"', [], DOWN),
    # Build trees, benchmarks and scripts are no part of the layers.
    ("build-asan/core/moc_Helpers.cpp", '#include "app/Form1.h"', [], DOWN),
    ("out/core/moc_Helpers.cpp", '#include "app/Form1.h"', ["out/CMakeCache.txt"], DOWN),
    ("bench/startup/StartupBench.cpp", '#include "app/Form1.h"', [], DOWN),
]


def make_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as out:
            out.write(text + "\n")


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        check = runpy.run_path(CHECK)["check"]
        for path, text, others, expected in CASES:
            with self.subTest(path=path, include=text):
                files = {other: "" for other in others}
                files[path] = text
                with tempfile.TemporaryDirectory() as root:
                    make_tree(root, files)
                    problems = check(root)
                self.assertEqual(UP if problems else DOWN, expected, problems)
                for problem in problems:
                    self.assertTrue(problem.startswith(path + ":"), problem)

    def test_every_upward_include_fails_the_run_with_its_line(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {
                "core/Helpers.cpp": '#include "core/Helpers.h"\n#include "engine/ScanEngine.h"\n#include "app/Form1.h"',
                "browser/NetBrowser.cpp": '#include "engine/ScanEngine.h"',
            })
            result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1, result.stderr)
        reported = sorted(line.split(": ")[0] for line in result.stdout.splitlines() if ": includes " in line)
        self.assertEqual(reported, ["browser/NetBrowser.cpp:1", "core/Helpers.cpp:2", "core/Helpers.cpp:3"])

    def test_a_tree_that_points_down_passes_the_run(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"app/Form1.cpp": '#include "browser/NetBrowser.h"'})
            result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
