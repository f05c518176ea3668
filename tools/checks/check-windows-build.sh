#!/usr/bin/env bash
# Checks what Windows and its users see of the program (a GUI program, its icon, manifest and
# version, DLLs that every Windows has, the ZIP), and that the AVX2 and AVX-512 kernels of a Windows build hold no aligned vector move to or
# from the stack. Windows aligns a thread's stack to 16 bytes only, and GCC may spill 256- and
# 512-bit vectors with aligned moves (GCC bug 54412), which fault there: under Wine, whose stacks
# happen to be aligned, they pass. The build assembles every such move as an unaligned one
# (-Wa,-muse-unaligned-vector-move); this looks at the machine code itself.
#
#   tools/checks/check-windows-build.sh BUILD_DIR   (the Windows build's ctest runs it)
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
objdump=x86_64-w64-mingw32-objdump
assembler=x86_64-w64-mingw32-as

# Aligned vector moves with an operand addressed from the stack or frame pointer.
aligned_stack_moves() {
    "$objdump" -d --no-show-raw-insn "$1" |
        grep -E '\s(vmovdqa|vmovdqa32|vmovdqa64|vmovaps|vmovapd|vmovntdq|vmovntps|vmovntpd|vmovntdqa)\s.*\(%(rsp|rbp)' || true
}

# First the check on a spill of its own, assembled as GCC writes it and as the build has it: the
# first must be caught and the second must pass, or the check proves nothing.
probe=$(mktemp -d "${TMPDIR:-/tmp}/vector-moves.XXXXXX")
trap 'rm -rf "$probe"' EXIT
printf '\tvmovaps %%ymm6, 32(%%rsp)\n\tvmovdqa64 64(%%rbp), %%zmm1\n' >"$probe/spill.s"
"$assembler" -o "$probe/plain.o" "$probe/spill.s"
"$assembler" -muse-unaligned-vector-move -o "$probe/rewritten.o" "$probe/spill.s"
if [[ $(aligned_stack_moves "$probe/plain.o" | wc -l) -ne 2 || -n $(aligned_stack_moves "$probe/rewritten.o") ]]; then
    echo "the check does not tell aligned stack moves from unaligned ones" >&2
    exit 1
fi

failed=0

imports=$("$objdump" -p "$1/demo/lightdemo.exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
unexpected=$(grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|winmm\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-crt-.*\.dll' <<<"$imports" || true)
if [[ -z "$imports" || -n "$unexpected" ]]; then
    echo "lightdemo.exe imports DLLs that not every Windows has: ${unexpected:-none found at all}" >&2
    failed=1
fi

# A GUI program (Subsystem 2, no console of its own) that carries its manifest (per-monitor DPI
# awareness v2, Windows 10 as a supported system) and a VERSIONINFO of the project's version.
exe_headers=$("$objdump" -p "$1/demo/lightdemo.exe")
if ! grep -qE '^Subsystem\s+00000002' <<<"$exe_headers"; then
    echo "lightdemo.exe is no GUI program: $(grep -E '^Subsystem' <<<"$exe_headers")" >&2
    failed=1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
resources=$(x86_64-w64-mingw32-windres -i "$1/demo/lightdemo.exe" -O rc 2>/dev/null || true)
manifest=$(sed -n '/^1 24 \/\* RT_MANIFEST \*\//,/^END/p' <<<"$resources")
if ! grep -q 'PerMonitorV2' <<<"$manifest" || ! grep -qi '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$manifest"; then
    echo "lightdemo.exe has no manifest (RT_MANIFEST 1) with PerMonitorV2 and Windows 10 as supportedOS" >&2
    failed=1
fi
if [[ -z "$version" ]] || ! grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$resources" ||
    ! grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" ||
    ! grep -qE "^ FILEVERSION ${version//./, }, 0$" <<<"$resources"; then
    echo "lightdemo.exe has no VERSIONINFO of version ${version:-(none in $1/CMakeCache.txt)}" >&2
    failed=1
fi
if ! grep -q 'RT_GROUP_ICON' <<<"$resources"; then
    echo "lightdemo.exe has no icon" >&2
    failed=1
fi

mapfile -t packages < <(find "$1/package" -maxdepth 1 -name '*.zip' 2>/dev/null)
if [[ ${#packages[@]} -ne 1 ]]; then
    echo "not one ZIP in $1/package" >&2
    failed=1
else
    contents=$(unzip -Z1 "${packages[0]}" | sed 's|^[^/]*/||' | grep -v '^$' | sort | tr '\n' ' ')
    if [[ "$contents" != "keys.txt lightdemo.exe ow.bmp " ]]; then
        echo "the ZIP holds: $contents" >&2
        failed=1
    fi
fi

mapfile -t objects < <(find "$1" -name '*_avx2.cpp.obj' -o -name '*_avx512.cpp.obj' | sort)
[[ ${#objects[@]} -ge 4 ]] || { echo "no AVX2 and AVX-512 kernels in $1" >&2; exit 1; }
for object in "${objects[@]}"; do
    found=$(aligned_stack_moves "$object")
    if [[ -n "$found" ]]; then
        echo "aligned vector moves on the stack in $object:" >&2
        echo "$found" >&2
        failed=1
    fi
done
[[ $failed -eq 0 ]] && echo "lightdemo.exe: a GUI program with its icon, a PerMonitorV2 manifest and version $version, importing $(tr '\n' ' ' <<<"$imports"); the ZIP holds $contents; no aligned vector move on the stack in ${#objects[@]} kernel objects"
exit $failed
