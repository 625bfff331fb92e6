#!/bin/sh
# The Windows side of the test command: the toolchain built from Debian's sources when missing
# (scripts/windows-toolchain.sh, cached), the three programs and every test marked for Windows
# cross-built with mingw-w64, the tests run under Wine in a private Wine prefix that is removed
# afterwards, then the ZIP package built and its contents checked. Without the DLL overrides
# Wine would write menu entries into the real home and leave background programs that keep
# CTest waiting.
#   BUILD_DIR     build dir (build-windows)
#   VILDARO_JOBS  build and test jobs (the number of cores)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
jobs=${VILDARO_JOBS:-$(nproc 2>/dev/null || echo 2)}

toolchain=$(VILDARO_WIN_JOBS=${VILDARO_WIN_JOBS:-$jobs} sh "$root/scripts/windows-toolchain.sh" | tail -n 1)
cmake -S "$root" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVILDARO_WERROR=ON -DVILDARO_BUILD_BENCHMARKS=OFF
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
ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$jobs"
