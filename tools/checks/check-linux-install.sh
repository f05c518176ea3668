#!/usr/bin/env bash
# Checks the program as Linux installs it, from a build (the Linux build's ctest runs it): the
# tree that `cmake --install` lays out and its manifest, each file by the validator of its kind,
# and the .deb and .tar.gz that CPack makes of it, the .deb by lintian, each the same from two
# builds. tests/installed_display_test.cpp starts what they install.
#
#   tools/checks/check-linux-install.sh BUILD_DIR APP_ID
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
for file in bin/lightdemo libexec/lightdemo/lightdemo share/lightdemo/ow.bmp "share/applications/$id.desktop" \
            "share/metainfo/$id.metainfo.xml" share/man/man1/lightdemo.1.gz share/doc/lightdemo/copyright \
            share/doc/lightdemo/changelog.gz share/doc/lightdemo/keys.txt; do
    [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
[[ -x "$prefix/bin/lightdemo" && -x "$prefix/libexec/lightdemo/lightdemo" ]] || fail "bin/lightdemo or libexec/lightdemo/lightdemo is not a program"
cmp -s "$prefix/share/lightdemo/ow.bmp" "$build/ow.bmp" || fail "the installed picture is not the build's"
# The data folder holds what the program reads, and nothing that is documentation.
[[ $(ls "$prefix/share/lightdemo") == ow.bmp ]] || fail "share/lightdemo holds more than the picture: $(ls "$prefix/share/lightdemo")"
# The command reaches the program from anywhere, through a link to it too.
ln -s "$prefix/bin/lightdemo" "$work/linked-lightdemo"
[[ $(cd / && "$work/linked-lightdemo" --version) == "lightdemo "* ]] || fail "the command, through a link, does not reach the program"

# install_manifest.txt names every installed file, and removing them leaves none.
manifest=$build/install_manifest.txt
diff <(sort "$manifest") <(find "$prefix" -type f -o -type l | sort) >"$work/manifest.diff" ||
    fail "install_manifest.txt is not the installed files:
$(cat "$work/manifest.diff")"
xargs -d '\n' rm -f <"$manifest"
left=$(find "$prefix" -type f -o -type l)
[[ -z "$left" ]] || fail "removing the manifest's files leaves $left"
cmake --install "$build" --prefix "$prefix" >/dev/null

# The menu entry: valid, and starting the command by name, which holds no prefix.
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the menu entry"
grep -qx "Exec=lightdemo" "$entry" || fail "the entry does not start the command by name"
! grep -q "^Path=\|$prefix" "$entry" || fail "the entry names a folder: $(grep "^Path=\|$prefix" "$entry")"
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

metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null ||
    fail "appstreamcli refuses the metainfo: $(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 | head -5)"
# A URL that does not resolve would be reported by a validator with the network.
! grep -q '\.example\b' "$metainfo" || fail "the metainfo names a URL that cannot resolve: $(grep '\.example' "$metainfo")"

# The manual page: section 1, as the command's folder and the package's section say, its key
# table the program's own --help's, the installed paths and what the window reads of the desktop.
page=$(gzip -dc "$prefix/share/man/man1/lightdemo.1.gz")
grep -q '^\.TH LIGHTDEMO 1 ' <<<"$page" || fail "the manual page is not lightdemo(1)"
for said in '/usr/bin/lightdemo' '/usr/libexec/lightdemo/lightdemo' '/usr/share/lightdemo/ow.bmp' \
            '/usr/share/doc/lightdemo/keys.txt' '^\.B GDK_SCALE' '^\.B Xft\.dpi' '^\.B SDL_VIDEODRIVER' '^\.SH SEE ALSO'; do
    grep -q "$said" <<<"$page" || fail "the manual page does not say $said"
done
"$prefix/bin/lightdemo" --help | tr '\n' ' ' | grep -q '/usr/share/lightdemo/ow.bmp' || fail "--help does not say where the installed picture is"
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

# The packages CPack makes of the same tree, twice, with the build's files dated anew between
# the two: the same bytes both times.
(cd "$build" && cpack -B "$work/package" >/dev/null 2>&1) || fail "cpack made no packages"
find "$build/ow.bmp" "$build/packaging" "$build/demo/lightdemo" -exec touch {} +
(cd "$build" && cpack -B "$work/again" >/dev/null 2>&1) || fail "cpack made no packages the second time"
for made in "$work"/package/*.deb "$work"/package/*.tar.gz; do
    cmp -s "$made" "$work/again/$(basename "$made")" || fail "two builds of $(basename "$made") differ"
done
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [[ -z "$deb" ]]; then
    fail "no .deb"
else
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian refuses $(basename "$deb")"
    # Built as Debian's own packages are (hardening), and documentation where Debian keeps it.
    # lintian's note hardening-no-fortify-functions counts imports: it is given to a binary that
    # imports a function of its list (data/binaries/hardened-functions) without its __*_chk form
    # and none with it. The list leaves out memcpy and memset, and the program's calls of those
    # listed (fread into a buffer of its own size, snprintf with sizeof, poll of one pollfd) are
    # all proven in bounds by the compiler, which then calls the plain function; so
    # fortification is seen instead in a check the compiler kept (__memcpy_chk).
    tags=$(lintian -I -E --pedantic "$deb" 2>/dev/null | grep -E 'hardening|documentation-outside' |
           grep -v 'hardening-no-fortify-functions' || true)
    [[ -z "$tags" ]] || fail "lintian finds: $tags"
    unpacked=$work/unpacked-deb
    dpkg-deb -x "$deb" "$unpacked"
    checks=$(objdump -T "$unpacked/usr/libexec/lightdemo/lightdemo" | grep -oE '__[a-z]+_chk' | grep -v __stack_chk_fail || true)
    [[ -n "$checks" ]] || fail "the packaged program makes no checked call: not built with _FORTIFY_SOURCE"
    [[ $(dpkg-deb -f "$deb" Depends) == *libsdl2* ]] || fail "the .deb does not depend on SDL's library"
    [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "the .deb's section is not graphics"
    packaged_entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$id.desktop" 2>/dev/null || true)
    [[ -n "$packaged_entry" ]] || fail "the .deb holds no menu entry"
    [[ -x "$unpacked/usr/libexec/lightdemo/lightdemo" ]] || fail "the .deb holds no /usr/libexec/lightdemo/lightdemo"
fi
# The .tar.gz: named for its processor, the tree at its top folder beside a README, unpacked
# anywhere.
archive=$work/package/lightdemo-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-linux-$(uname -m).tar.gz
if [[ ! -f "$archive" ]]; then
    fail "no $(basename "$archive"): $(ls "$work/package")"
else
    top=$(basename "$archive" .tar.gz)
    listing=$(tar -tzf "$archive")
    for file in README bin/lightdemo libexec/lightdemo/lightdemo share/lightdemo/ow.bmp "share/applications/$id.desktop"; do
        grep -qx "$top/$file" <<<"$listing" || fail "the .tar.gz holds no $top/$file"
    done
    ! grep -q "^$top/usr/" <<<"$listing" || fail "the .tar.gz holds its tree under usr/"
fi
[[ $failures -eq 0 ]] || exit 1
echo "the installed tree, its menu entry, icons, metainfo and manual page, and the .deb and .tar.gz: as they should be"
