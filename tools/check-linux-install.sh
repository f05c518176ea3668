#!/usr/bin/env bash
# Checks the program as Linux installs it, from a build (the Linux build's ctest runs it): the
# tree that `cmake --install` lays out, each file by the validator of its kind, and the .deb and
# .tar.gz that CPack makes of it, the .deb by lintian.
#
#   tools/check-linux-install.sh BUILD_DIR APP_ID
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 BUILD_DIR APP_ID" >&2; exit 2; }
build=$(cd "$1" && pwd)
id=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/linux-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The installed tree, under a prefix of its own.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/lightdemo share/lightdemo/ow.bmp share/lightdemo/keys.txt "share/applications/$id.desktop" \
            "share/metainfo/$id.metainfo.xml" share/man/man6/lightdemo.6.gz share/doc/lightdemo/copyright \
            share/doc/lightdemo/changelog.gz; do
    [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
[[ -x "$prefix/bin/lightdemo" ]] || fail "bin/lightdemo is not a program"
cmp -s "$prefix/share/lightdemo/ow.bmp" "$build/ow.bmp" || fail "the installed picture is not the build's"

# The menu entry: valid, and starting the installed program in the folder of its picture.
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the menu entry"
grep -qx "Exec=$prefix/bin/lightdemo" "$entry" || fail "the entry does not start the installed program"
grep -qx "Path=$prefix/share/lightdemo" "$entry" || fail "the entry does not start it in its picture's folder"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon"

# The icons: a PNG of each size of the hicolor theme.
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    read -r width height < <(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
print(*struct.unpack(">II", data[16:24]))' "$icon" 2>/dev/null || echo "0 0")
    [[ "$width $height" == "$size $size" ]] || fail "the ${size}x$size icon is $width x $height or no PNG"
done

appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1 | head -5)"

# The manual page: section 6, its key table the program's own --help's.
page=$(gzip -dc "$prefix/share/man/man6/lightdemo.6.gz")
grep -q '^\.TH LIGHTDEMO 6 ' <<<"$page" || fail "the manual page is not lightdemo(6)"
# The keys as two columns, "key|what it does", from the help's table and from the page's .TP entries.
help_keys=$("$prefix/bin/lightdemo" --help | python3 -c 'import re, sys
text = sys.stdin.read().split("Keys:\n", 1)[1].split("\n\n", 1)[0]
for line in text.splitlines():
    key, meaning = re.match(r"^  (\S.*?)\s{2,}(\S.*)$", line).groups()
    print(f"{key}|{meaning}")')
page_keys=$(python3 -c 'import sys
lines = sys.stdin.read().split(".SH KEYS\n", 1)[1].split(".SH ", 1)[0].splitlines()
for at, line in enumerate(lines):
    if line == ".TP":
        print(lines[at + 1].removeprefix(".B ").replace("\\-", "-") + "|" + lines[at + 2].replace("\\-", "-"))' <<<"$page")
[[ -n "$help_keys" && "$help_keys" == "$page_keys" ]] || fail "the manual page's keys are not --help's:
$page_keys
--- against ---
$help_keys"

# The packages CPack makes of the same tree.
(cd "$build" && cpack -B "$work/package" >/dev/null 2>&1) || fail "cpack made no packages"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [[ -z "$deb" ]]; then
    fail "no .deb"
else
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian refuses $(basename "$deb")"
    [[ $(dpkg-deb -f "$deb" Depends) == *libsdl2* ]] || fail "the .deb does not depend on SDL's library"
    packaged_entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$id.desktop" 2>/dev/null || true)
    [[ -n "$packaged_entry" ]] || fail "the .deb holds no menu entry"
    grep -qx 'Path=/usr/share/lightdemo' <<<"$packaged_entry" || fail "the .deb's entry does not start the program in /usr/share/lightdemo"
fi
ls "$work"/package/*.tar.gz >/dev/null 2>&1 || fail "no .tar.gz"

[[ $failures -eq 0 ]] || exit 1
echo "the installed tree, its menu entry, icons, metainfo and manual page, and the .deb and .tar.gz: as they should be"
