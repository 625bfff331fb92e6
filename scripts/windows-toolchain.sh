#!/bin/sh
# Builds what the Windows programs link against, from Debian's own source packages: a static
# qtbase for x86_64-w64-mingw32, a static OpenSSL and a static SQLCipher made with the flags of
# Debian's Linux library (so that a file is the same on both systems), and writes the CMake
# toolchain file that the Windows build uses. Nothing of them goes into the clone: they are
# installed into a folder of their own, named after a hash of this script (which names the
# versions it takes), and when that folder exists the script only prints its path.
#
#   sh scripts/windows-toolchain.sh        prints the toolchain file's path on its last line
#
#   VILDARO_WIN_CACHE  where the toolchains live (/var/cache/vildaro)
#   VILDARO_WIN_JOBS   build jobs (the number of cores)
#
# A cold run adds a deb-src entry beside the binary one when there is none (the same mirrors,
# suites and keyring), fetches the sources with apt-get (which checks them against the signed
# indexes), applies Debian's security patches and builds; only the installed folder is kept.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${VILDARO_WIN_CACHE:-/var/cache/vildaro}
jobs=${VILDARO_WIN_JOBS:-$(nproc 2>/dev/null || echo 2)}

qt_version=6.4.2+dfsg-10
sqlcipher_version=3.4.1-2
# The newest first; the mirror may lack some files of a version, and then the next is taken.
openssl_versions="3.0.22-1~deb12u2 3.0.20-1~deb12u2 3.0.17-1~deb12u2"
host=x86_64-w64-mingw32

key=$(sha256sum "$here/windows-toolchain.sh" | cut -c1-16)
prefix=$cache/win-toolchain-$key
toolchain=$prefix/vildaro-windows.cmake

if [ -f "$prefix/complete" ]; then
    echo "$toolchain"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"

# One build at a time: a second caller waits, then finds the folder made.
exec 9>"$cache/lock"
flock 9
if [ -f "$prefix/complete" ]; then
    echo "$toolchain"
    exit 0
fi

say() { echo "windows-toolchain: $*" >&2; }
start=$(date +%s)
work=$(mktemp -d "$cache/work.XXXXXX")
stage=$prefix.partial
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage"

# --- Sources -------------------------------------------------------------------------------
has_deb_src() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
    say "adding a deb-src entry beside the binary one"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        grep -q '^Types: deb$' "$f" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" |
            $sudo tee "/etc/apt/sources.list.d/vildaro-src-$(basename "$f")" >/dev/null
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            $sudo tee /etc/apt/sources.list.d/vildaro-src.list >/dev/null
    fi
    $sudo apt-get update -q >&2
elif ! apt-cache showsrc "qt6-base=$qt_version" 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -q >&2
fi

cd "$work"
fetch() {
    # apt-get checks every file against the hashes of the signed Sources index.
    rm -f ./*.dsc ./*.tar.* ./*.diff.gz
    apt-get source --download-only -q "$1" >&2
}
fetch "qt6-base=$qt_version"
mkdir qt-src && mv ./*.dsc ./*.tar.* qt-src/
fetch "sqlcipher=$sqlcipher_version"
mkdir sqlcipher-src && mv ./*.dsc ./*.tar.* sqlcipher-src/
openssl_version=""
for v in $openssl_versions; do
    if fetch "openssl=$v"; then
        openssl_version=$v
        break
    fi
    say "openssl $v is not served whole; trying the next"
done
[ -n "$openssl_version" ] || { say "no openssl version could be fetched"; exit 1; }
mkdir openssl-src && mv ./*.dsc ./*.tar.* openssl-src/

# qtbase: Debian's packaging and cross-build patches are for its Linux packages; the security
# fixes are its cve-* patches, applied in the series' order.
dpkg-source --skip-patches -x qt-src/*.dsc qtbase >&2
(cd qtbase && sed -e 's/#.*//' debian/patches/series | grep '^cve-' | while read -r p; do
    say "qtbase: applying $p"
    patch -p1 --batch --silent <"debian/patches/$p" >&2
done)
# SQLCipher and OpenSSL: Debian's own patches, all of them, as its Linux libraries have.
dpkg-source -x sqlcipher-src/*.dsc sqlcipher >&2
dpkg-source -x openssl-src/*.dsc openssl >&2

# --- A mingw-w64 toolchain file (posix threads: Qt needs std::thread) ---------------------------
cat >"$stage/mingw-w64.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host \${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# --- OpenSSL ---------------------------------------------------------------------------------
# no-autoload-config: the library never reads an openssl.cnf from its compiled-in folder, which
# other users may be able to write on Windows.
t0=$(date +%s)
(cd openssl && CC=gcc-posix ./Configure mingw64 --cross-compile-prefix=$host- no-shared no-module no-tests \
    no-autoload-config --prefix="$stage" --libdir=lib >&2 &&
    make -j"$jobs" build_libs >&2 && make install_dev >&2)
t_openssl=$(($(date +%s) - t0))

# --- SQLCipher -------------------------------------------------------------------------------
# Debian's compile flags, read from its rules, so that the defaults match its Linux library.
t0=$(date +%s)
flags=$(sed -n '/^export CFLAGS +=/,/[^\\]$/p' sqlcipher/debian/rules | tr -d '\\' |
    tr ' \t' '\n\n' | grep '^-D' | tr '\n' ' ')
case "$flags" in *-DSQLITE_HAS_CODEC*) ;; *) say "no SQLITE_HAS_CODEC in Debian's flags"; exit 1 ;; esac
say "sqlcipher: Debian's flags: $flags"
mkdir sqlcipher/amalgamation
(cd sqlcipher/amalgamation && ../configure --enable-threadsafe --enable-load-extension \
    --enable-tempstore --disable-tcl CFLAGS="-O2 $flags" >&2 && make sqlite3.c >&2 &&
    { [ -f shell.c ] || cp ../src/shell.c .; })
cc="$host-gcc-posix -O2 -fno-strict-aliasing $flags -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_THREADSAFE=1"
cc="$cc -DSQLITE_TEMP_STORE=2 -DNDEBUG -I$stage/include"
(cd sqlcipher/amalgamation && $cc -c sqlite3.c -o sqlite3.o && $host-ar rcs libsqlcipher.a sqlite3.o &&
    $cc shell.c sqlite3.o -o sqlcipher.exe -static -L"$stage/lib" -lcrypto -lws2_32 -lgdi32 \
        -lcrypt32 -ladvapi32 -luser32)
mkdir -p "$stage/include/sqlcipher" "$stage/lib/pkgconfig" "$stage/bin"
cp sqlcipher/amalgamation/sqlite3.h sqlcipher/amalgamation/sqlite3ext.h "$stage/include/sqlcipher/"
cp sqlcipher/amalgamation/libsqlcipher.a "$stage/lib/"
cp sqlcipher/amalgamation/sqlcipher.exe "$stage/bin/"
cat >"$stage/lib/pkgconfig/sqlcipher.pc" <<'EOF'
prefix=${pcfiledir}/../..
libdir=${prefix}/lib
includedir=${prefix}/include

Name: SQLCipher
Description: SQLite with encryption (static, for Windows)
Version: 3.15.2
Libs: -L${libdir} -lsqlcipher -lcrypto -lws2_32 -lgdi32 -lcrypt32 -ladvapi32 -luser32
Cflags: -I${includedir} -DSQLITE_HAS_CODEC
EOF
# The licence texts the package ships beside the programs.
mkdir -p "$stage/licenses"
cp openssl/LICENSE.txt "$stage/licenses/OpenSSL-LICENSE.txt"
cp sqlcipher/LICENSE "$stage/licenses/SQLCipher-LICENSE.txt"
t_sqlcipher=$(($(date +%s) - t0))

# --- qtbase ----------------------------------------------------------------------------------
# The +dfsg tarball lacks wintab (so no tablet events) and iaccessible2; Direct2D stays on,
# since Qt 6.4 builds its DirectWrite font database only with it.
t0=$(date +%s)
mkdir qt-build
(cd qt-build && ../qtbase/configure -prefix "$stage/qt" -release -static -static-runtime \
    -xplatform win32-g++ -device-option CROSS_COMPILE=$host- -qt-host-path /usr \
    -nomake tests -nomake examples -no-opengl -no-dbus -no-icu -no-zstd -no-pkg-config \
    -no-freetype -no-fontconfig -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-doubleconversion \
    -no-libjpeg -no-feature-sql -no-feature-network -no-feature-printsupport \
    -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$stage/mingw-w64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2 &&
    cmake --build . --parallel "$jobs" >&2 && cmake --install . >&2)
# The licence files' names changed between Qt versions: take whichever this one has.
for l in qtbase/LICENSES/LGPL-3.0-only.txt qtbase/LICENSES/GPL-3.0-only.txt \
    qtbase/LICENSE.LGPL3 qtbase/LICENSE.GPL3; do
    if [ -f "$l" ]; then cp "$l" "$stage/licenses/Qt-$(basename "$l" .txt).txt"; fi
done
ls "$stage"/licenses/Qt-* >/dev/null
t_qt=$(($(date +%s) - t0))

# --- The toolchain file the project uses -----------------------------------------------------
cat >"$stage/vildaro-windows.cmake" <<'EOF'
# Written by scripts/windows-toolchain.sh: mingw-w64 with posix threads, the static Qt, OpenSSL
# and SQLCipher beside this file. The folder may be moved: every path is relative to it.
get_filename_component(_vildaro_win "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${_vildaro_win}/mingw-w64.cmake")
include("${_vildaro_win}/qt/lib/cmake/Qt6/qt.toolchain.cmake")
list(APPEND CMAKE_FIND_ROOT_PATH "${_vildaro_win}")
set(ENV{PKG_CONFIG_LIBDIR} "${_vildaro_win}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(VILDARO_WINDOWS_TOOLCHAIN_DIR "${_vildaro_win}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
EOF
{
    echo "qt6-base $qt_version"
    echo "openssl $openssl_version"
    echo "sqlcipher $sqlcipher_version"
    echo "seconds openssl $t_openssl sqlcipher $t_sqlcipher qtbase $t_qt total $(($(date +%s) - start)) jobs $jobs"
} >"$stage/versions.txt"
touch "$stage/complete"

# Only the installed folder stays (Qt's CMake files are relative to it, so it may move).
rm -rf "$prefix"
mv "$stage" "$prefix"
say "built in $(($(date +%s) - start)) s: $(cat "$prefix/versions.txt" | tail -1)"
echo "$toolchain"
