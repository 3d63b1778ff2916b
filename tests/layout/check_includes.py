#!/usr/bin/env python3
"""The direction of the libraries, checked on the include lines of the sources.

The include roots (cmake/include_root.cmake) refuse an include of a library
that a target does not link, but a quoted include is looked up first in the
including file's own folder, so "../korvite/gfx_context.h", or "scene/scene.h"
written in src/korvite, still finds its file. This check refuses:
  - an include that climbs out of its folder ("..") or names an absolute path;
  - a quoted include found beside the including file, in the folder of a
    library that the target compiling the file does not link;
  - an include directory of any target that holds a library's folder, which
    reaches that library's headers without its include root.
The targets, their sources, links and include directories are those that the
configure step wrote (cmake/link_graph.cmake), so the check follows the CMake
files as they are.

usage: check_includes.py SOURCE_DIR LINK_GRAPH
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.inl')
# $<LINK_ONLY:x>, $<BUILD_INTERFACE:x> and the like: x. Other generator
# expressions are kept whole and so name no target or folder.
WRAPPED = re.compile(r'^\$<[A-Z_]+:(.*)>$')


def unwrap(value):
    while True:
        match = WRAPPED.match(value)
        if not match:
            return value
        value = match.group(1)


class LinkGraph:
    """The project's targets as cmake/link_graph.cmake writes them."""

    def __init__(self, lines):
        self.folder = {}  # target -> folder of the CMakeLists.txt defining it
        self.links = collections.defaultdict(set)
        self.interface = collections.defaultdict(set)
        self.includes = collections.defaultdict(set)
        self.library_of_folder = {}
        self.compiled_by = collections.defaultdict(set)  # source -> targets
        for line in lines:
            line = line.rstrip('\n')
            if not line:
                continue
            kind, target, value = line.split('\t', 2)
            value = unwrap(value)
            if kind == 'target':
                self.folder[target] = os.path.normpath(value)
            elif '$<' in value:
                continue
            elif kind == 'source':
                path = os.path.join(self.folder[target], value)
                self.compiled_by[os.path.normpath(path)].add(target)
            elif kind == 'link':
                self.links[target].add(value)
            elif kind == 'interface':
                self.interface[target].add(value)
            elif kind == 'include':
                self.includes[target].add(os.path.normpath(value))
            elif kind == 'headers':
                self.library_of_folder[os.path.normpath(value)] = target
        self.compiled_in = collections.defaultdict(set)  # folder -> targets
        for source, targets in self.compiled_by.items():
            self.compiled_in[os.path.dirname(source)] |= targets

    def linked(self, target):
        """Every target of the project that target links, directly or through others."""
        seen = set()
        pending = list(self.links[target])
        while pending:
            other = pending.pop()
            if other in seen or other not in self.folder:
                continue
            seen.add(other)
            pending.extend(self.interface[other])
        return seen

    def including_targets(self, path):
        """The targets that compile path, or for a header those compiling a source beside it."""
        return self.compiled_by.get(path) or self.compiled_in.get(os.path.dirname(path), set())

    def library_of(self, path, top):
        """The library whose folder, or a folder above path up to top, holds path."""
        folder = os.path.dirname(path)
        while folder.startswith(top):
            if folder in self.library_of_folder:
                return self.library_of_folder[folder]
            if folder == top:
                break
            folder = os.path.dirname(folder)
        return None


def source_files(top):
    for folder, subfolders, files in os.walk(top):
        # Hidden folders (.git) and build trees hold none of the project's sources.
        subfolders[:] = sorted(
            name for name in subfolders if not name.startswith('.')
            and not os.path.exists(os.path.join(folder, name, 'CMakeCache.txt')))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def include_directory_faults(graph):
    faults = []
    for target in sorted(graph.includes):
        for folder in sorted(graph.includes[target]):
            reached = sorted(library for library_folder, library in graph.library_of_folder.items()
                             if library_folder == folder
                             or library_folder.startswith(folder + os.sep))
            if reached:
                faults.append('%s: its include directory %s reaches the headers of %s '
                              'without their include roots' % (target, folder, ', '.join(reached)))
    return faults


def check(top, graph):
    """The faults found, one line each, and a summary of what was read."""
    top = os.path.normpath(os.path.abspath(top))
    problems = []
    files = includes = beside = 0
    if not graph.library_of_folder:
        problems.append('the link graph names no library with an include root')
    for path in source_files(top):
        files += 1
        shown = os.path.relpath(path, top)
        with open(path, encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                includes += 1
                quote, name = match.groups()
                where = '%s:%d: #include %s%s%s' % (shown, number, quote, name,
                                                     '>' if quote == '<' else '"')
                if os.path.isabs(name) or '..' in name.split('/'):
                    problems.append(where + ': climbs out of its folder')
                    continue
                if quote != '"':
                    continue
                found = os.path.normpath(os.path.join(os.path.dirname(path), name))
                library = graph.library_of(found, top) if os.path.isfile(found) else None
                if library is None:
                    continue
                if os.path.dirname(found) != os.path.dirname(path):
                    beside += 1
                for target in sorted(graph.including_targets(path)):
                    if target != library and library not in graph.linked(target):
                        problems.append('%s: found beside the file, in %s of %s, which %s '
                                        'does not link' % (where, os.path.relpath(
                                            os.path.dirname(found), top), library, target))
    problems.extend(include_directory_faults(graph))
    if files == 0:
        problems.append('no source files under ' + top)
    summary = ('%d files, %d includes, %d libraries; %d quoted includes found beside their '
               'file in a subfolder, each a library that its target links' %
               (files, includes, len(graph.library_of_folder), beside))
    return problems, summary


def main(argv):
    if len(argv) != 3:
        print(__doc__.rsplit('\n\n', 1)[1].strip(), file=sys.stderr)
        return 2
    with open(argv[2], encoding='utf-8') as lines:
        graph = LinkGraph(lines)
    problems, summary = check(argv[1], graph)
    for problem in problems:
        print(problem)
    if problems:
        print('the direction of the libraries is broken: %d %s' %
              (len(problems), 'fault' if len(problems) == 1 else 'faults'))
        return 1
    print(summary)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
