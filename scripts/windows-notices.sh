#!/bin/sh
# The notices and the source information that the Windows package and installer carry for what
# the static programs hold of others' code, beside the licences that scripts/windows-toolchain.sh
# keeps: the third-party code inside Qt (read from the attributions of the very qtbase source
# package the toolchain built, packaging/windows/avvisi_qt.py), mingw-w64's run time and threads
# library (Debian's copyright file of the package that provides them), and what was done to
# qtbase (Debian's version, the patches applied, the configure options). A folder of its own,
# named after a hash of what makes it, so that the toolchain's own cache is untouched; when it
# exists the script only prints its path.
#
#   sh scripts/windows-notices.sh TOOLCHAIN_DIR   prints the notices folder on its last line
#
#   VILDARO_WIN_CACHE  where the folders live (/var/cache/vildaro)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
toolchain_dir=$1
cache=${VILDARO_WIN_CACHE:-/var/cache/vildaro}
qt_version=$(sed -n 's/^qt6-base //p' "$toolchain_dir/versions.txt")
[ -n "$qt_version" ] || { echo "windows-notices: no qt6-base version in $toolchain_dir" >&2; exit 1; }

key=$(cat "$here/windows-notices.sh" "$here/windows-toolchain.sh" "$here/../packaging/windows/avvisi_qt.py" \
    "$toolchain_dir/versions.txt" | sha256sum | cut -c1-16)
out=$cache/win-notices-$key
if [ -f "$out/complete" ]; then
    echo "$out"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"
exec 9>"$cache/lock-notices"
flock 9
if [ -f "$out/complete" ]; then
    echo "$out"
    exit 0
fi

work=$(mktemp -d "$cache/notices-work.XXXXXX")
stage=$out.partial
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage/licenze"

# The same source package the toolchain took (its deb-src entry is there once it ran);
# apt-get checks it against the signed index. Only the attributions and licence texts are
# unpacked.
(cd "$work" && apt-get source --download-only -q "qt6-base=$qt_version" >&2)
tar -xJf "$work"/qt6-base_*.orig.tar.xz -C "$work" --wildcards '*/src/*qt_attribution.json' \
    '*/src/*LICEN[CS]E*' '*/src/*COPYING*'
tar -xJf "$work"/qt6-base_*.debian.tar.xz -C "$work" debian/patches/series
python3 "$here/../packaging/windows/avvisi_qt.py" "$work"/qtbase-*/ "$stage/licenze/Qt-componenti-terzi.txt"

# mingw-w64's start-up code and winpthreads are linked into every program (std::thread needs
# the posix threads library); Debian's copyright file holds every licence of that source.
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenze/mingw-w64-LICENSE.txt"

# What the toolchain did to qtbase, in the toolchain's own words: the patches it applies (its
# filter over Debian's series) and the options it gives configure.
sed -e 's/#.*//' "$work/debian/patches/series" | grep '^cve-' >"$stage/qt-patch.txt"
sed -n '/qtbase\/configure /,/QT_HOST_PATH_CMAKE_DIR/p' "$here/windows-toolchain.sh" |
    sed -e 's/(cd qt-build && \.\.\/qtbase\/configure //' -e 's/ *\\$//' -e 's/ *>&2.*$//' \
        -e 's/\$stage/<prefisso>/g' -e 's/\$host/x86_64-w64-mingw32/g' -e 's/^ *//' \
        -e 's/"//g' >"$stage/qt-configure.txt"
grep -q -- '-static' "$stage/qt-configure.txt" || {
    echo "windows-notices: the configure options were not found in windows-toolchain.sh" >&2
    exit 1
}
echo "$qt_version" >"$stage/qt-versione.txt"
touch "$stage/complete"
rm -rf "$out"
mv "$stage" "$out"
echo "$out"
