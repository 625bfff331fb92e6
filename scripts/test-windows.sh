#!/bin/sh
# The Windows side of the test command: the toolchain built from Debian's sources when missing
# (scripts/windows-toolchain.sh, cached), the three programs and every test marked for Windows
# cross-built with mingw-w64 with the per-user installer (NSIS), the tests run under Wine in a
# private Wine prefix that is removed afterwards (the installer's own in a prefix of its own),
# then the ZIP package built and its contents checked: the notices, the sources and the commit,
# the programs' resources. Without the DLL overrides
# Wine would write menu entries into the real home and leave background programs that keep
# CTest waiting.
#   BUILD_DIR     build dir (build-windows)
#   VILDARO_JOBS  build and test jobs (the number of cores)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
jobs=${VILDARO_JOBS:-$(nproc 2>/dev/null || echo 2)}

toolchain=$(VILDARO_WIN_JOBS=${VILDARO_WIN_JOBS:-$jobs} sh "$root/scripts/windows-toolchain.sh" | tail -n 1)
# libical apart, in a cache of its own, with the same compilers (scripts/windows-libical.sh).
libical=$(VILDARO_WIN_JOBS=${VILDARO_WIN_JOBS:-$jobs} sh "$root/scripts/windows-libical.sh" \
    "$(dirname "$toolchain")/mingw-w64.cmake" | tail -n 1)
cmake -S "$root" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVILDARO_WERROR=ON -DVILDARO_BUILD_BENCHMARKS=OFF -DVILDARO_WINDOWS_LIBICAL_DIR="$libical"
cmake --build "$build" -j"$jobs"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-wine.XXXXXX")
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;explorer.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# Wine offers the host's fonts to Windows programs, and Qt 6.4's Windows font engine reads a
# bitmap-only font's outline metrics without checking that it has any (getOutlineTextMetric in
# QWindowsFontEngine): a host with a colour emoji font made of bitmaps (Noto Color Emoji)
# crashes a window test now and then, whenever its text needs a fallback glyph. Windows ships
# no such font. Wine reads every font of the folders that fontconfig names, so the runs get a
# configuration of their own naming only the host's font folders that hold no such font.
{
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    fc-list --format '%{file}|%{outline}\n' | awk -F'|' '
        { cartella = $1; sub("/[^/]*$", "", cartella)
          if ($2 == "False") bitmap[cartella] = 1; else vista[cartella] = 1 }
        END { for (c in vista) if (!(c in bitmap)) print "  <dir>" c "</dir>" }' | sort
    echo "  <cachedir>$scratch/fontconfig</cachedir>"
    echo '</fontconfig>'
} >"$scratch/caratteri.conf"
export FONTCONFIG_FILE="$scratch/caratteri.conf"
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

# The package: exactly the three programs, the icon, the licences and notices, LEGGIMI.txt,
# SORGENTI.txt and the sources of the commit it was built from, the calendar's time zones
# (zoneinfo/, beside VildaroDb.exe), and programs that load nothing
# but Windows' own DLLs (each one is in the Wine prefix's system folder, and none is a DLL of Qt,
# OpenSSL, SQLCipher or the compiler's run time). The installer (built with the programs) holds
# the same files; its own test runs it under Wine.
rm -rf "$build/package/_CPack_Packages" "$build/package"/*.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/package/Vildaro-*-windows-x64.zip)
installatore=$(ls "$build"/package/Vildaro-*-windows-x64-installazione.exe)
cima=$(basename "$zip" .zip)
contenuto=$(cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$cima/||" | sort)
avvisi=$(sed -n 's/^VILDARO_AVVISI_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
commit=$(git -C "$root" rev-parse HEAD)
archivio=$(echo "$contenuto" | grep '^sorgenti/' || true)
atteso=$(printf '%s\n' LEGGIMI.txt LICENSE.txt SORGENTI.txt Setup.exe Vildaro.exe Vildaro.ico \
    VildaroDb.exe $(cd "$(dirname "$toolchain")/licenses" && ls | sed 's|^|licenze/|') \
    $(cd "$avvisi/licenze" && ls | sed 's|^|licenze/|') $archivio \
    $(cd "$libical/licenses" && ls | sed 's|^|licenze/|') $(cd "$libical" && find zoneinfo -type f) |
    sort)
if [ "$contenuto" != "$atteso" ] || ! echo "$archivio" | grep -qx 'sorgenti/Vildaro-.*-sorgenti-[0-9a-f]*\.tar\.gz'; then
    echo "test-windows: the package holds:" >&2
    echo "$contenuto" >&2
    echo "test-windows: expected:" >&2
    echo "$atteso" >&2
    exit 1
fi
pacchetto=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-pacchetto.XXXXXX")
trap 'cleanup; rm -rf "$pacchetto"' EXIT
(cd "$pacchetto" && cmake -E tar xf "$zip")
p="$pacchetto/$cima"
# The texts a user opens with Notepad: UTF-8 with a byte-order mark and Windows line ends.
for testo in LEGGIMI.txt SORGENTI.txt; do
    [ "$(head -c 3 "$p/$testo" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        { echo "test-windows: $testo has no UTF-8 byte-order mark" >&2; exit 1; }
    if tr -d '\r' <"$p/$testo" | cmp -s - "$p/$testo"; then
        echo "test-windows: $testo has no Windows line ends" >&2
        exit 1
    fi
done
# LEGGIMI.txt names every link that Setup makes, the installer and the uninstaller's choice.
for parola in '"Vildaro"' '"Vildaro - Nuovo"' '"Vildaro - Modifica"' 'Gestione credenziali' \
    'installazione.exe' 'VildaroDb.exe create' 'Disinstalla'; do
    grep -qF "$parola" "$p/LEGGIMI.txt" || { echo "test-windows: LEGGIMI.txt does not say $parola" >&2; exit 1; }
done
# SORGENTI.txt names the commit, Debian's qtbase and what was done to it; the archive holds the
# sources of that commit (with the changes not yet committed, when there were any).
for parola in "$commit" "apt-get source qt6-base=" "cve-" "-static" "-qt-pcre" "openssl" "sqlcipher"; do
    grep -qF -- "$parola" "$p/SORGENTI.txt" || { echo "test-windows: SORGENTI.txt does not say $parola" >&2; exit 1; }
done
nell_archivio=$(tar -tzf "$p/$archivio" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
nel_commit=$(git -C "$root" ls-files | sort)
[ "$nell_archivio" = "$nel_commit" ] || {
    echo "test-windows: the sources' archive does not hold the commit's files" >&2
    exit 1
}
# The notices of what the static Qt carries in, and of mingw-w64's threads library.
for parola in PCRE2 HarfBuzz-NG "Binary-Decimal" "Data Compression Library (zlib)" LibPNG MD4C TinyCBOR \
    "Unicode Character Database"; do
    grep -qF "$parola" "$p/licenze/Qt-componenti-terzi.txt" ||
        { echo "test-windows: no notice of $parola" >&2; exit 1; }
done
grep -q 'winpthreads' "$p/licenze/mingw-w64-LICENSE.txt" || { echo "test-windows: no notice of winpthreads" >&2; exit 1; }
# Each program's icon and version information, as wrestool reads them.
for programma in Vildaro.exe VildaroDb.exe Setup.exe; do
    risorse=$(wrestool -l "$p/$programma")
    for tipo in group_icon version; do
        echo "$risorse" | grep -q "type=$tipo " ||
            { echo "test-windows: $programma has no $tipo resource: $risorse" >&2; exit 1; }
    done
    wrestool -x --raw --type=16 "$p/$programma" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
        tr -d '\0' | grep -q "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ||
        { echo "test-windows: $programma's version information names no version" >&2; exit 1; }
done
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
    "its programs load only Windows' own DLLs; the installer $(basename "$installatore")" \
    "($(du -k "$installatore" | cut -f1) KB) holds the same files"
