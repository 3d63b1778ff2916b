#!/usr/bin/env python3
"""The direction check on a small tree of its own: a core library, a scene
library over it in a subfolder, and a program over both. Each case plants one
include line and expects the fault it names, or none."""
import os
import tempfile
import unittest

import check_includes

FILES = ('src/main.cpp', 'src/core/core.h', 'src/core/core.cpp', 'src/core/scene/scene.h',
         'src/core/scene/scene.cpp', 'tests/core_test.cpp')


def graph_lines(top, extra=()):
    src = os.path.join(top, 'src')
    core = os.path.join(src, 'core')
    scene = os.path.join(core, 'scene')
    facts = [
        ('target', 'core', core), ('source', 'core', 'core.cpp'), ('headers', 'core', core),
        ('target', 'scene', scene), ('source', 'scene', 'scene.cpp'), ('headers', 'scene', scene),
        ('link', 'scene', 'core'), ('interface', 'scene', 'core'),
        # The program links the core only through the scene library.
        ('target', 'program', src), ('source', 'program', 'main.cpp'),
        ('link', 'program', 'scene'), ('link', 'program', '-lm'),
        ('target', 'core_tests', os.path.join(top, 'tests')),
        ('source', 'core_tests', 'core_test.cpp'),
    ] + list(extra)
    return ['\t'.join(fact) + '\n' for fact in facts]


class DirectionCheck(unittest.TestCase):
    def run_check(self, planted=None, line='', extra=()):
        with tempfile.TemporaryDirectory() as top:
            for name in FILES:
                path = os.path.join(top, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as out:
                    out.write('// nothing\n')
                    if name == planted:
                        out.write(line.replace('TOP', top) + '\n')
            extra = [tuple(value.replace('TOP', top) for value in fact) for fact in extra]
            graph = check_includes.LinkGraph(graph_lines(top, extra))
            problems, summary = check_includes.check(top, graph)
            return [problem.replace(top, 'TOP') for problem in problems], summary

    def test_planted_includes(self):
        cases = [
            # (what, file, line, the fault's words or None)
            ('a climb', 'src/core/core.cpp', '#include "../main.h"', 'climbs out of its folder'),
            ('a climb that stays inside', 'src/core/scene/scene.cpp',
             '#include "../scene/scene.h"', 'climbs out of its folder'),
            ('a climb in angle brackets', 'src/core/core.cpp', '#include <core/../x.h>',
             'climbs out of its folder'),
            ('an absolute path', 'src/core/core.cpp', '#include "TOP/src/core/scene/scene.h"',
             'climbs out of its folder'),
            ('beside into a library above', 'src/core/core.cpp', '#include "scene/scene.h"',
             'in src/core/scene of scene, which core does not link'),
            ('beside into a library above, from a header', 'src/core/core.h',
             '  #  include "scene/scene.h"', 'in src/core/scene of scene, which core does not link'),
            ('beside into the own folder', 'src/core/scene/scene.cpp', '#include "scene.h"', None),
            ('beside into a linked library', 'src/main.cpp', '#include "core/scene/scene.h"', None),
            ('beside into a library linked through another', 'src/main.cpp',
             '#include "core/core.h"', None),
            ('not beside: the include path decides', 'src/core/core.cpp',
             '#include "scene/other.h"', None),
            ('angle brackets do not look beside', 'src/core/core.cpp', '#include <scene/scene.h>',
             None),
        ]
        for what, planted, line, fault in cases:
            with self.subTest(what):
                problems, _ = self.run_check(planted, line)
                if fault is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn('%s:2: #include' % planted, problems[0])
                    self.assertIn(fault, problems[0])

    def test_include_directory_over_a_library_folder(self):
        cases = [
            ('the program folder', 'src', 'reaches the headers of core, scene'),
            ('a library folder', 'src/core/scene', 'reaches the headers of scene'),
            ('beside the libraries', 'tests', None),
        ]
        for what, folder, fault in cases:
            with self.subTest(what):
                problems, _ = self.run_check(extra=[('include', 'core_tests', 'TOP/' + folder)])
                if fault is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn('core_tests: its include directory TOP/' + folder, problems[0])
                    self.assertIn(fault, problems[0])

    def test_clean_tree(self):
        problems, summary = self.run_check('src/main.cpp', '#include "core/core.h"')
        self.assertEqual(problems, [])
        self.assertIn('6 files, 1 includes, 2 libraries; 1 quoted includes found beside', summary)

    def test_graph_without_libraries(self):
        with tempfile.TemporaryDirectory() as top:
            with open(os.path.join(top, 'main.cpp'), 'w') as out:
                out.write('#include "main.h"\n')
            problems, _ = check_includes.check(top, check_includes.LinkGraph([]))
            self.assertEqual(problems, ['the link graph names no library with an include root'])


if __name__ == '__main__':
    unittest.main()
