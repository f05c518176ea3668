#!/usr/bin/env python3
"""Checks that the source tree stacks as layers, from the includes of its sources.

- The folders of platform/ stand in ranks (RANKS below). A file of one folder includes the
  internal headers of its own folder, of a lower rank, or of a folder of its own rank so long as
  no folders include each other round a circle; never those of a higher rank.
- The headers at the top of platform/ are its public headers, its contract; those in its folders
  are internal. A public header includes only public headers, and demo/ includes only demo/ and
  the public headers.
- No two files include each other, directly or round about.
- bench/, fuzz/ and platform/ never include tests/, and platform/ never includes tools/ or demo/.

Prints each include that breaks a rule and each circle; exits 1 when there is one.
Usage: tools/checks/check-layers.py [the source tree, by default this script's]
"""
import collections
import os
import re
import sys

from graphs import strongly_connected

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# The folders of platform/, lowest first; a new folder is one entry in its rank. The folders of
# the systems and their window sides, each with a CMakeLists.txt of its own that adds it to the
# build of its system, stand at the top with the last rank, without an entry: a new side is a
# folder and no more here.
RANKS = [
    # system/ only declares what each system defines (system/system.h), for every rank to call.
    ('system', 'text', 'keys', 'bmp'),
    ('drawing',),
    ('screen',),
    ('program',),
    # test_side/ is the window side made for tests, and test_hooks/ the tests' hooks into the
    # others; the systems' folders join them.
    ('test_side', 'test_hooks'),
]
SYSTEMS_RANK = len(RANKS) - 1


def ranks_of(root):
    """Each folder of platform/ and its rank, the systems' folders found by their CMakeLists.txt."""
    rank = {folder: rank for rank, folders in enumerate(RANKS) for folder in folders}
    platform = os.path.join(root, 'platform')
    if os.path.isdir(platform):
        for folder in os.listdir(platform):
            if folder not in rank and os.path.isfile(os.path.join(platform, folder, 'CMakeLists.txt')):
                rank[folder] = SYSTEMS_RANK
    return rank


RANK = {}
FORBIDDEN = [('bench/', 'tests/'), ('fuzz/', 'tests/'), ('platform/', 'tests/'), ('platform/', 'tools/'),
             ('platform/', 'demo/')]


def sources(root):
    for top in ('platform', 'demo', 'bench', 'fuzz', 'tests', 'testing', 'tools', 'web'):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != 'node_modules']
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def platform_folder(path):
    """The folder of platform/ that holds path; None for a public header or a file elsewhere."""
    parts = path.split('/')
    return parts[1] if parts[0] == 'platform' and len(parts) > 2 else None


def is_public(path):
    return path.startswith('platform/') and path.count('/') == 1


def broken_order(path, included):
    """Why path may not include included, or None when it may."""
    if path.startswith('demo/'):
        if not (included.startswith('demo/') or is_public(included)):
            return 'demo/ includes only demo/ and the public headers of platform/'
        return None
    if is_public(path) and included.startswith('platform/') and not is_public(included):
        return 'a public header includes only public headers'
    home, target = platform_folder(path), platform_folder(included)
    if home in RANK and target in RANK and RANK[target] > RANK[home]:
        return f'{target}/ stands above {home}/'
    return None


def main(root):
    files = sorted(sources(root))
    known = set(files)
    includes = {}
    for path in files:
        with open(os.path.join(root, path), encoding='utf-8') as f:
            includes[path] = [i for i in INCLUDE.findall(f.read()) if i in known or os.path.exists(os.path.join(root, i))]
    problems = 0

    RANK.update(ranks_of(root))
    unranked = sorted({platform_folder(p) for p in files} - set(RANK) - {None})
    for folder in unranked:
        print(f'platform/{folder}/ has no rank: give it one in RANKS of tools/checks/check-layers.py, or a '
              'CMakeLists.txt of its own where it is a system\'s')
        problems += 1

    folder_edges = collections.defaultdict(set)
    why = collections.defaultdict(list)
    for path in files:
        for included in includes[path]:
            for source, target in FORBIDDEN:
                if path.startswith(source) and included.startswith(target):
                    print(f'forbidden: {path} includes {included}')
                    problems += 1
            reason = broken_order(path, included)
            if reason:
                print(f'against the ranks: {path} includes {included} ({reason})')
                problems += 1
            home, target = platform_folder(path), platform_folder(included)
            if home and target and home != target:
                folder_edges[home].add(target)
                why[(home, target)].append(f'{path} -> {included}')

    file_edges = collections.defaultdict(set, {path: set(includes[path]) for path in files})
    for group in strongly_connected(files, file_edges):
        print('files that include each other:', ' '.join(group))
        problems += 1

    # Folders of one rank may include each other's headers, but not round a circle.
    nodes = set(folder_edges) | {t for targets in folder_edges.values() for t in targets}
    for group in strongly_connected(nodes, folder_edges):
        print('platform folders that include each other:', ' '.join(group))
        for source in group:
            for target in sorted(folder_edges[source] & set(group)):
                print(f'    {source} -> {target}: {", ".join(sorted(why[(source, target)]))}')
        problems += 1

    print(f'{len(files)} files, {len(nodes)} platform folders that include others, {problems} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')))
