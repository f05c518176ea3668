#!/usr/bin/env python3
"""Runs check-layers.py on small trees made for each case: a clean one, and the same with one
include that breaks a rule."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-layers.py')

# A tree that keeps every rule: the demo on a public header, a system side on the screen's
# internals, the screen on the drawing's, the system on the program's, and two sides of one rank
# where one includes the other.
CLEAN = {
    'platform/image.h': [],
    'platform/bmp.h': ['platform/image.h'],
    'platform/bmp/bmp.cpp': ['platform/bmp.h'],
    'platform/drawing/blend.h': [],
    'platform/screen/shared_screen.h': ['platform/drawing/blend.h'],
    'platform/screen/screen.cpp': ['platform/screen/shared_screen.h', 'platform/image.h'],
    'platform/program/program_path.h': [],
    'platform/linux/CMakeLists.txt': [],
    'platform/linux/window_sides.h': ['platform/program/program_path.h'],
    'platform/sdl/CMakeLists.txt': [],
    'platform/sdl/desktop_scale.h': [],
    'platform/sdl/window.cpp': [
        'platform/sdl/desktop_scale.h', 'platform/screen/shared_screen.h', 'platform/linux/window_sides.h'],
    'demo/overlay.h': ['platform/image.h'],
    'demo/overlay.cpp': ['demo/overlay.h', 'platform/bmp.h'],
    'tests/overlay_test.cpp': ['demo/overlay.h', 'platform/screen/shared_screen.h'],
}

# (what the case shows, the file, the include added to it, what the check must print)
BROKEN = [
    ('a lower rank includes a higher one', 'platform/bmp/bmp.cpp', 'platform/sdl/desktop_scale.h',
     'against the ranks: platform/bmp/bmp.cpp includes platform/sdl/desktop_scale.h (sdl/ stands above bmp/)'),
    ('the demo reaches into a folder of platform/', 'demo/overlay.cpp', 'platform/screen/shared_screen.h',
     'against the ranks: demo/overlay.cpp includes platform/screen/shared_screen.h'),
    ('the screen includes the program', 'platform/screen/screen.cpp', 'platform/program/program_path.h',
     'platform/screen/screen.cpp includes platform/program/program_path.h (program/ stands above screen/)'),
    ('a public header includes an internal one', 'platform/bmp.h', 'platform/drawing/blend.h',
     'platform/bmp.h includes platform/drawing/blend.h (a public header includes only public headers)'),
    ('two sides of one rank include each other', 'platform/linux/window_sides.h', 'platform/sdl/desktop_scale.h',
     'platform folders that include each other: linux sdl'),
    ('two files include each other', 'platform/screen/shared_screen.h', 'platform/screen/screen.cpp',
     'files that include each other:'),
    ('the platform includes a test', 'platform/screen/screen.cpp', 'tests/overlay_test.cpp',
     'forbidden: platform/screen/screen.cpp includes tests/overlay_test.cpp'),
    ('the platform includes the demo', 'platform/sdl/window.cpp', 'demo/overlay.h',
     'forbidden: platform/sdl/window.cpp includes demo/overlay.h'),
    ('a folder of platform/ without a rank', 'platform/xcb/window_xcb.cpp', 'platform/image.h',
     'platform/xcb/ has no rank'),
]

# A new system's side is its folder with a CMakeLists.txt, and stands at the top with no entry in
# the ranks: it may include the screen's internals, and no lower rank may include it.
NEW_SIDE = {
    'platform/xcb/CMakeLists.txt': [],
    'platform/xcb/window_xcb.cpp': ['platform/screen/shared_screen.h', 'platform/linux/window_sides.h'],
}


def check(tree):
    """The checker's exit code and output on a tree of {path: [includes]}."""
    with tempfile.TemporaryDirectory() as root:
        for path, includes in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write('#pragma once\n' + ''.join(f'#include "{i}"\n' for i in includes) + '#include <vector>\n')
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, output = check(CLEAN)
        self.assertEqual(code, 0, output)
        self.assertIn(' 0 problems', output)

    def test_each_broken_rule_fails_and_names_the_include(self):
        for shows, path, added, printed in BROKEN:
            with self.subTest(shows):
                tree = dict(CLEAN)
                tree[path] = tree.get(path, []) + [added]
                code, output = check(tree)
                self.assertEqual(code, 1, output)
                self.assertIn(printed, output)
                self.assertIn(' 1 problems', output)

    def test_a_new_sides_folder_stands_at_the_top_without_an_entry(self):
        code, output = check({**CLEAN, **NEW_SIDE})
        self.assertEqual(code, 0, output)
        tree = {**CLEAN, **NEW_SIDE}
        tree['platform/screen/screen.cpp'] = tree['platform/screen/screen.cpp'] + ['platform/xcb/window_xcb.cpp']
        code, output = check(tree)
        self.assertEqual(code, 1, output)
        self.assertIn('(xcb/ stands above screen/)', output)


if __name__ == '__main__':
    unittest.main()
