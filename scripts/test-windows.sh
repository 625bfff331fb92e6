#!/bin/sh
# Cross-builds the shortcut library, its Windows tests and Setup.exe with mingw-w64 and runs
# the tests under Wine, in a private Wine prefix that is removed afterwards. Without the DLL
# overrides Wine would write menu entries into the real home and leave background programs
# that keep CTest waiting.
#   BUILD_DIR  build dir (build-windows)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$build" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVILDARO_WERROR=ON
cmake --build "$build" -j"$jobs"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-wine.XXXXXX")
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;explorer.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# One server for the whole run, so that each test does not wait for its own to start and end.
wineserver -p
timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --timeout 180
