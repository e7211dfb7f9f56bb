#!/usr/bin/env python3
"""Runs scripts/check-layers on small planted trees and on the real one.

Usage: check_layers_test.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "check-layers")

# A tree whose includes are all allowed: every layer reaching down, a neighbour beside the
# including file, the Windows declarations where they may be used, and tests reaching anywhere.
SOUND_TREE = {
    "foundation/String.h": "#pragma once\n",
    "platform/File.h": '#include "foundation/String.h"\n',
    "platform/winapi/include/windef.h": "#pragma once\n",
    "platform/winapi/include/windows.h": '#include "windef.h"\n',
    "platform/winapi/src/kernel.cpp": "#include <windows.h>\n#include <string>\n",
    "guidance/Route.h": '#include "platform/File.h"\n',
    "position/Gps.cpp": '#include "guidance/Route.h"\n#include <windows.h>\n',
    "net/codec/Codec.h": '#include "foundation/String.h"\n',
    "core/api/NavigatorCore.h": '#include "position/Gps.cpp"\n',
    "ui/text/Layout.h": '#include "core/api/NavigatorCore.h"\n',
    "ui/text/Layout.cpp": '#include "Layout.h"\n',
    "places/Search.h": '#include "ui/text/Layout.h"\n',
    "navigation/messages/Ask.h": '#include "places/Search.h"\n',
    "navigation/session/Map.h": '#include "navigation/messages/Ask.h"\n',
    "navigation/render/Paint.h": '#include "navigation/session/Map.h"\n',
    "navigation/screens/Drive.h": '#include "navigation/render/Paint.h"\n',
    "screens/Menu.h": '#include "navigation/screens/Drive.h"\n',
    "core/Core.cpp": '#include "screens/Menu.h"\n#include "core/api/NavigatorCore.h"\n',
    "platform/wince/WinApp.cpp": '#include "core/Core.cpp"\n#include <windows.h>\n',
    "tools/navserver/Server.cpp": '#include "net/codec/Codec.h"\n#include "core/Core.cpp"\n',
    "tests/core/CoreTest.cpp": '#include "tools/navserver/Server.cpp"\n#include <windows.h>\n',
}

# One planted include each: (file, its text, the fault line that must be printed).
VIOLATIONS = [
    ("foundation/Log.h", '#pragma once\n\n#include "platform/File.h"\n', "foundation/Log.h:3:"),
    ("foundation/Up.cpp", '#include "../platform/File.h"\n', "foundation/Up.cpp:1:"),
    ("guidance/Tracker.h", '#include "position/Gps.cpp"\n', "guidance/Tracker.h:1:"),
    ("net/Request.cpp", "#include <string>\n#include <windows.h>\n", "net/Request.cpp:2:"),
    ("net/Answer.cpp", '#include "net/codec/Codec.h"\n', "net/Answer.cpp:1:"),
    ("core/api/Core.h", '#include "ui/text/Layout.h"\n', "core/api/Core.h:1:"),
    ("places/Near.h", '#include "navigation/messages/Ask.h"\n', "places/Near.h:1:"),
    ("navigation/messages/Answer.h", '#include "navigation/session/Map.h"\n',
     "navigation/messages/Answer.h:1:"),
    ("navigation/session/Loop.h", '#include "navigation/render/Paint.h"\n',
     "navigation/session/Loop.h:1:"),
    ("navigation/render/Overlay.h", '#include "navigation/screens/Drive.h"\n',
     "navigation/render/Overlay.h:1:"),
    ("navigation/Helper.cpp", "\n", "navigation/Helper.cpp: its folder has no place"),
    ("screens/Settings.h", '#include "core/Core.cpp"\n', "screens/Settings.h:1:"),
    ("core/Clock.cpp", '#include "tests/core/CoreTest.cpp"\n', "core/Clock.cpp:1:"),
    ("guidance/Prompt.cpp", "#include <vector>\n#include <core/Core.cpp>\n",
     "guidance/Prompt.cpp:2:"),
    ("widgets/Button.cpp", "\n", "widgets/Button.cpp: its folder has no place"),
    ("platform/extra/Impl.cpp", "\n", "platform/extra/Impl.cpp: its folder has no place"),
]


def run_check(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True,
                          timeout=120)
    return done.returncode, done.stdout.splitlines()


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, SOUND_TREE)
            self.assertEqual(run_check(root), (0, []))

    def test_each_planted_fault_fails_naming_file_and_line(self):
        for path, text, fault in VIOLATIONS:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                plant(root, SOUND_TREE)
                plant(root, {path: text})
                status, lines = run_check(root)
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(fault), lines)

    def test_this_tree_keeps_its_layers(self):
        status, lines = run_check(SOURCE_DIR)
        self.assertEqual((status, lines), (0, []))


if __name__ == "__main__":
    unittest.main()
