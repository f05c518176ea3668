#!/usr/bin/env python3
"""Lists the object files that call into each other, directly or round a longer circle.

Reads the symbols each object file defines and needs (nm), links every need to the file that
defines it, and prints each strongly connected group of files with the calls that bind it.
Exits 1 when there is one. Reads the objects of any build of the project, native, Windows or
WebAssembly. Usage, on a built tree:
    tools/checks/call-cycles.py build/debug/platform build/debug/demo
"""
import collections
import glob
import os
import subprocess
import sys

from graphs import strongly_connected


def symbols(obj, *flags):
    # WebAssembly objects need LLVM's nm; GNU nm reads ELF and the Windows build's COFF.
    with open(obj, 'rb') as f:
        wasm = f.read(4) == b'\0asm'
    out = subprocess.run(['llvm-nm' if wasm else 'nm', '-C', *flags, obj], capture_output=True, text=True, check=True).stdout
    return [line.split(None, 2) for line in out.splitlines()]


def main(folders):
    objects = sorted({o for folder in folders for o in glob.glob(folder + '/**/*.o', recursive=True) + glob.glob(folder + '/**/*.obj', recursive=True)})
    definers = collections.defaultdict(set)
    for obj in objects:
        for fields in symbols(obj, '--defined-only', '-g'):
            if len(fields) == 3 and fields[1] in 'TWBDRV':
                definers[fields[2]].add(obj)
    # An undefined symbol's line is its type and its name; the name, demangled, has spaces of its own.
    needs = {obj: {fields[1] + (' ' + fields[2] if len(fields) == 3 else '') for fields in symbols(obj, '-u') if len(fields) >= 2}
             for obj in objects}
    calls = {obj: {d for s in needs[obj] for d in definers.get(s, ()) if d != obj} for obj in objects}

    groups = strongly_connected(objects, calls)

    # The folder and the file, as several folders have a window.cpp.
    name = lambda obj: '/'.join(obj.replace(os.sep, '/').split('/')[-2:]).removesuffix('.o').removesuffix('.obj').removesuffix('.cpp')
    for group in groups:
        print('circle:', ' '.join(sorted(name(o) for o in group)))
        for caller in sorted(group):
            for callee in sorted(calls[caller] & set(group)):
                called = sorted(s for s in needs[caller] if callee in definers.get(s, ()))
                print(f'    {name(caller)} -> {name(callee)}: {", ".join(called)}')
    print(f'{len(objects)} object files, {len(groups)} circles')
    return 1 if groups else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
