#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the demo need, when missing.
# `setup.sh web` adds those of the web build and its browser test, `setup.sh windows` the cross
# compiler of the Windows build and Wine, which runs its tests.
set -euo pipefail

packages=(
    cmake g++ make pkg-config    # the build
    clang libclang-rt-14-dev     # the second compiler, its sanitizers and libFuzzer
    libsdl2-dev                  # the window on X
    libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev
                                 # the window on Wayland: its protocols, keymaps and frame
    libdecor-0-plugin-1-cairo    # the frame libdecor draws where the compositor draws none
    weston                       # the compositor the Wayland tests run in, nested in Xvfb
    googletest libgtest-dev      # the tests
    libbenchmark-dev             # the benchmarks
    xvfb xdotool libx11-dev      # tests that run the programs in a real X window
    openbox                      # the window manager of the X tests that need one: it frames
                                 # windows and says how large the frames are
    imagemagick                  # writes the 32-bit BMP that the BMP test reads back
    python3                      # the project's checks, and the manual page from --help
    dpkg-dev lintian             # the .deb: its dependencies (dpkg-shlibdeps) and its check
    appstream desktop-file-utils # the checks of the installed metainfo and menu entry
)
if [[ "${1:-}" == "windows" ]]; then
    packages+=(
        g++-mingw-w64-x86-64-posix  # the Windows build, with std::thread (the posix flavour)
        wine wine64                 # runs the Windows build's tests
        unzip                       # lists the ZIP package in the build check
    )
fi
if [[ "${1:-}" == "web" ]]; then
    packages+=(
        emscripten               # the WebAssembly build
        chromium                 # the browsers the web test runs
        firefox-esr
        python3                  # the page's server
    )
    # A node and npm of another origin may stand in for Debian's (npm drives the browser test).
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
