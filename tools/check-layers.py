#!/usr/bin/env python3
"""Checks that the source tree's folders stack as layers, from the includes of its sources.

- No two folders of platform/ include each other, directly or round a longer circle. A contract
  header at the top of platform/ belongs to the folder of the source that includes it first (its
  own header); one that only a system's or a window side's folder implements (window.h, cores.h)
  stands between its includers and what it includes.
- No two files include each other, directly or round about.
- bench/, fuzz/ and platform/ never include tests/, and platform/ never includes tools/.

Prints each circle and each include that crosses a forbidden line; exits 1 when there is one.
Usage: tools/check-layers.py [the source tree, by default this script's]
"""
import collections
import os
import re
import sys

from graphs import strongly_connected

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# The folders that give what one system or window side has; the build takes those of its own.
SYSTEMS = {'linux', 'sdl', 'stdio', 'wayland', 'web', 'win32'}
FORBIDDEN = [('bench/', 'tests/'), ('fuzz/', 'tests/'), ('platform/', 'tests/'), ('platform/', 'tools/')]


def sources(root):
    for top in ('platform', 'demo', 'bench', 'fuzz', 'tests', 'testing', 'tools', 'web'):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != 'node_modules']
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def main(root):
    files = sorted(sources(root))
    includes = {}
    for path in files:
        with open(os.path.join(root, path), encoding='utf-8') as f:
            includes[path] = [i for i in INCLUDE.findall(f.read()) if i in set(files) or os.path.exists(os.path.join(root, i))]
    problems = 0

    for path in files:
        for included in includes[path]:
            for source, target in FORBIDDEN:
                if path.startswith(source) and included.startswith(target):
                    print(f'forbidden: {path} includes {included}')
                    problems += 1

    file_edges = collections.defaultdict(set, {path: set(includes[path]) for path in files})
    for group in strongly_connected(files, file_edges):
        print('files that include each other:', ' '.join(group))
        problems += 1

    # The folder of each platform file; a contract header at the top takes its owner's.
    def folder(path):
        parts = path.split('/')
        return parts[1] if len(parts) > 2 else None
    owner = {}
    for path in files:
        if folder(path) in SYSTEMS:
            continue
        if path.startswith('platform/') and path.endswith('.cpp') and folder(path) and includes[path]:
            first = includes[path][0]
            if first.count('/') == 1 and first.startswith('platform/'):
                owner.setdefault(first, folder(path))
    platform_files = [p for p in files if p.startswith('platform/')]

    def folders_reached(path, seen):
        """The folders a platform file's includes lead to, through headers without an owner."""
        reached = set()
        for included in includes.get(path, []):
            if not included.startswith('platform/') or included in seen:
                continue
            seen.add(included)
            home = folder(included) or owner.get(included)
            if home:
                reached.add((home, included))
            else:
                reached |= folders_reached(included, seen)
        return reached

    folder_edges = collections.defaultdict(set)
    why = collections.defaultdict(list)
    for path in platform_files:
        home = folder(path) or owner.get(path)
        if not home:
            continue
        for target, through in folders_reached(path, {path}):
            if target != home:
                folder_edges[home].add(target)
                why[(home, target)].append(f'{path} -> {through}')
    nodes = set(folder_edges) | {t for targets in folder_edges.values() for t in targets}
    for group in strongly_connected(nodes, folder_edges):
        print('platform folders that include each other:', ' '.join(group))
        for source in group:
            for target in sorted(folder_edges[source] & set(group)):
                print(f'    {source} -> {target}: {", ".join(sorted(why[(source, target)]))}')
        problems += 1

    print(f'{len(files)} files, {len(nodes)} platform folders, {problems} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')))
