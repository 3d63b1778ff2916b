#!/usr/bin/env python3
"""The scripts' command lines: --help and -h print the usage with status 0,
an unknown argument is refused with the usage and status 2, and neither
installs nor builds anything. The scripts run from a copy of scripts/ in a
scratch tree, with the installers and build tools on PATH replaced by stubs
that note their call, so that a script that goes on to its set-up shows it
without touching the real tree or the system."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')

# Every command in scripts/: the sourced and imported files are not executable.
SCRIPTS = sorted(name for name in os.listdir(os.path.join(SOURCE, 'scripts'))
                 if os.path.isfile(os.path.join(SOURCE, 'scripts', name))
                 and os.access(os.path.join(SOURCE, 'scripts', name), os.X_OK))
STUBS = ('apt-get', 'sudo', 'dpkg-query', 'cmake', 'ctest', 'make', 'xvfb-run', 'Xvfb',
         'clang-14', 'perf', 'valgrind')


class ScriptUsage(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix='usage-test-')
        self.addCleanup(shutil.rmtree, self.top)
        shutil.copytree(os.path.join(SOURCE, 'scripts'), os.path.join(self.top, 'scripts'),
                        ignore=shutil.ignore_patterns('__pycache__'))
        stubs = tempfile.mkdtemp(prefix='usage-test-stubs-')
        self.addCleanup(shutil.rmtree, stubs)
        self.calls = os.path.join(stubs, 'calls')
        for name in STUBS:
            path = os.path.join(stubs, name)
            with open(path, 'w') as out:
                out.write('#!/bin/sh\necho "%s $*" >>%s\nexit 1\n' % (name, self.calls))
            os.chmod(path, stat.S_IRWXU)
        self.env = {'PATH': stubs + os.pathsep + os.environ.get('PATH', '/usr/bin:/bin'),
                    'HOME': self.top, 'LC_ALL': 'C'}

    def run_script(self, name, args):
        if os.path.exists(self.calls):
            os.remove(self.calls)
        return subprocess.run([os.path.join(self.top, 'scripts', name)] + args, env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)

    def set_up_done(self):
        """The stubs called and what the script left in its tree beside scripts/."""
        calls = open(self.calls).read() if os.path.exists(self.calls) else ''
        return calls, sorted(set(os.listdir(self.top)) - {'scripts'})

    def test_help(self):
        self.assertIn('demo', SCRIPTS)
        for name in SCRIPTS:
            for word in ('--help', '-h'):
                with self.subTest(script=name, word=word):
                    r = self.run_script(name, [word])
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn('scripts/' + name, r.stdout)
                    self.assertEqual(self.set_up_done(), ('', []))

    def test_refused_arguments(self):
        cases = [(name, ['--no-such-option']) for name in SCRIPTS] + [
            # (script, arguments)
            ('test', ['--sanitize', 'extra']),
            ('fuzz', ['30']),
            ('demo', ['-r', '-x']),
            ('demo', ['-rm']),
            ('demo', ['--render']),
            ('damage-table', ['--hostile', '--frames']),
            ('damage-table', ['--only']),
            ('damage-table', ['--kelvara=k', '--datagen']),
            # A prefix that argparse would take for --hostile.
            ('damage-table', ['--host']),
        ]
        for name, args in cases:
            with self.subTest(script=name, args=args):
                r = self.run_script(name, args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn('usage', r.stderr)
                self.assertEqual(r.stdout, '')
                self.assertEqual(self.set_up_done(), ('', []))

    def test_accepted_arguments_reach_the_set_up(self):
        # Arguments the checks let through, help words among them as values:
        # the script goes on to install, which the stubs note and fail.
        cases = [
            ('test', []),
            ('test', ['--sanitize']),
            ('fuzz', []),
            ('demo', []),
            ('demo', ['-r', '-m', '-f', '1']),
            ('demo', ['-p', '-h', '-f', '--help']),
            ('damage-table', ['--hostile', '--only', '-h', '--bound=window=64x64']),
            ('damage-table', ['--timeout', '5', '--kelvara', 'k', '--datagen=d']),
            ('bench', ['--runs', '1', '--only', 'math']),
            ('valgrind-demo', ['--seconds', '2']),
        ]
        for name, args in cases:
            with self.subTest(script=name, args=args):
                r = self.run_script(name, args)
                self.assertNotEqual(r.returncode, 0)
                self.assertNotEqual(r.returncode, 2, r.stderr)
                self.assertIn('dpkg-query', self.set_up_done()[0])


if __name__ == '__main__':
    unittest.main()
