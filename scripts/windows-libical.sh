#!/bin/sh
# Builds libical for the Windows programs from Debian's own source package: static, without ICU
# (its only use there is for calendars other than the Gregorian one, which the program never
# reads), with libical's own time-zone files, which the Windows VildaroDb ships in a folder
# beside it (Windows has no zoneinfo of its own). Nothing goes into the clone: it is installed
# into a folder of its own, named after a hash of this script (which names the version it takes),
# and when that folder exists the script only prints its path. It is apart from
# windows-toolchain.sh, so that a change here does not rebuild Qt.
#
#   sh scripts/windows-libical.sh MINGW_TOOLCHAIN_FILE   prints the folder's path on its last line
#
#   VILDARO_WIN_CACHE  where the toolchains live (/var/cache/vildaro)
#   VILDARO_WIN_JOBS   build jobs (the number of cores)
#
# The folder holds lib/libical.a, include/libical, a relocatable lib/pkgconfig/libical.pc and
# zoneinfo/ (zones.tab and one .ics file per zone).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${VILDARO_WIN_CACHE:-/var/cache/vildaro}
jobs=${VILDARO_WIN_JOBS:-$(nproc 2>/dev/null || echo 2)}
mingw=${1:?the mingw-w64 toolchain file of windows-toolchain.sh}

libical_version=3.0.16-1

key=$(sha256sum "$here/windows-libical.sh" | cut -c1-16)
prefix=$cache/win-libical-$key

if [ -f "$prefix/complete" ]; then
    echo "$prefix"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"

# One build at a time, apart from the Qt toolchain's lock so that neither waits for the other.
exec 9>"$cache/lock-libical"
flock 9
if [ -f "$prefix/complete" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "windows-libical: $*" >&2; }
start=$(date +%s)
work=$(mktemp -d "$cache/work-libical.XXXXXX")
stage=$prefix.partial
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage"

# windows-toolchain.sh has added a deb-src entry when there was none; the index may still lack
# this package when it was updated before.
if ! apt-cache showsrc "libical3=$libical_version" 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -q >&2
fi
cd "$work"
# apt-get checks every file against the hashes of the signed Sources index.
apt-get source --download-only -q "libical3=$libical_version" >&2
# Debian's own patches, as its Linux library has them.
dpkg-source -x ./*.dsc libical >&2

# No bindings, documentation, tests or Glib layer; no ICU, Berkeley DB or other optional
# library found on the host by mistake.
cmake -S libical -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$mingw" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DSTATIC_ONLY=True -DSHARED_ONLY=False \
    -DUSE_BUILTIN_TZDATA=True -DWITH_CXX_BINDINGS=False -DICAL_GLIB=False \
    -DGOBJECT_INTROSPECTION=False -DICAL_BUILD_DOCS=False -DLIBICAL_BUILD_TESTING=False \
    -DCMAKE_DISABLE_FIND_PACKAGE_ICU=True -DCMAKE_DISABLE_FIND_PACKAGE_BDB=True \
    -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=True >&2
cmake --build build --parallel "$jobs" >&2
cmake --install build >&2

# Only what the programs link and ship stays: the library, its headers, the zone files.
mkdir -p "$stage/zoneinfo"
cp -R "$stage/share/libical/zoneinfo/." "$stage/zoneinfo/"
rm -rf "$stage/share" "$stage/bin" "$stage/lib/cmake" "$stage/libexec"
find "$stage/lib" -mindepth 1 -maxdepth 1 ! -name libical.a ! -name pkgconfig -exec rm -rf {} +
rm -f "$stage"/lib/pkgconfig/*
[ -f "$stage/lib/libical.a" ] || { say "no libical.a was built"; exit 1; }
[ -f "$stage/zoneinfo/zones.tab" ] || { say "no zone files were installed"; exit 1; }
# libical's own .pc file holds an absolute path: this one is relative to where it lies. The
# static library's headers import nothing from a DLL when told it is static. Its threads are the
# posix compilers' own winpthreads, which every program links already.
cat >"$stage/lib/pkgconfig/libical.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libical
Description: iCalendar (static, for Windows, without ICU)
Version: ${libical_version%-*}
Libs: -L\${libdir} -lical
Cflags: -I\${includedir} -DLIBICAL_ICAL_STATIC_DEFINE
EOF
mkdir -p "$stage/licenses"
cp libical/LICENSE.MPL2.txt "$stage/licenses/libical-LICENSE.MPL2.txt"
{
    echo "libical3 $libical_version"
    echo "seconds $(($(date +%s) - start)) jobs $jobs"
} >"$stage/versions.txt"
touch "$stage/complete"

rm -rf "$prefix"
mv "$stage" "$prefix"
say "built in $(($(date +%s) - start)) s"
echo "$prefix"
