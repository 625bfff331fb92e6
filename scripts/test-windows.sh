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
# Windows are made by Wine's null display driver (no X server), on the desktop that explorer
# keeps; it is started here, its output to nowhere, because one that a test started would keep
# the test's output open and CTest waiting.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
WINEDLLOVERRIDES="winemenubuilder.exe=d" /usr/lib/wine/wine64 explorer.exe /desktop \
    </dev/null >/dev/null 2>&1 &
# Started when an explorer of this prefix (not another run's) is there.
desktop() {
    for p in $(pgrep -f '^C:.*explorer.exe /desktop'); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}
for _ in $(seq 100); do
    desktop && break
    sleep 0.2
done
desktop || { echo "test-windows: Wine's desktop (explorer) did not start" >&2; exit 1; }
ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$jobs"

# The package: exactly the three programs, the icon, the licences and LEGGIMI.txt, and programs
# that load nothing but Windows' own DLLs (each one is in the Wine prefix's system folder, and
# none is a DLL of Qt, OpenSSL, SQLCipher or the compiler's run time).
rm -rf "$build/package"
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/package/Vildaro-*-windows-x64.zip)
cima=$(basename "$zip" .zip)
contenuto=$(cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$cima/||" | sort)
atteso=$(printf '%s\n' LEGGIMI.txt LICENSE.txt Setup.exe Vildaro.exe Vildaro.ico VildaroDb.exe \
    $(cd "$(dirname "$toolchain")/licenses" && ls | sed 's|^|licenze/|') | sort)
if [ "$contenuto" != "$atteso" ]; then
    echo "test-windows: the package holds:" >&2
    echo "$contenuto" >&2
    echo "test-windows: expected:" >&2
    echo "$atteso" >&2
    exit 1
fi
sistema=$(ls "$WINEPREFIX/drive_c/windows/system32" | tr 'A-Z' 'a-z')
for programma in Vildaro.exe VildaroDb.exe Setup.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$build/$programma" | sed -n 's/^\tDLL Name: //p'); do
        minuscolo=$(echo "$dll" | tr 'A-Z' 'a-z')
        case "$minuscolo" in
        qt6* | lib* | *ssl* | *crypto* | *sqlite* | *sqlcipher*)
            echo "test-windows: $programma loads $dll" >&2
            exit 1
            ;;
        esac
        # An API set (api-ms-win-*) is a name that Windows' own loader maps onto its DLLs
        # (Windows 8 and later; Qt 6 needs Windows 10).
        case "$minuscolo" in api-ms-win-*) continue ;; esac
        echo "$sistema" | grep -qxF "$minuscolo" || {
            echo "test-windows: $programma loads $dll, which is not a Windows DLL" >&2
            exit 1
        }
    done
done
echo "test-windows: $(basename "$zip") ($(du -k "$zip" | cut -f1) KB) holds what it should;" \
    "its programs load only Windows' own DLLs"
