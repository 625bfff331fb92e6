#!/bin/sh
# The Linux package: a folder that runs wherever it is unpacked, packed as
# Vildaro-<version>-linux-x86_64.tar.gz. It holds the three programs and what they need beyond
# what every Linux desktop has (the baseline below): Debian's own Qt, QtKeychain, SQLCipher,
# libical, nettle, OpenSSL's libcrypto and the rest that ldd shows, unchanged but for their run
# paths ($ORIGIN), the platform plugins of X11 and Wayland, Qt's Italian texts and a qt.conf
# that points Qt at them, and the layout's font; the licences and notices of all of it, the program's own sources and
# where Debian's sources of each bundled library are. The package is checked here: its files,
# every library resolved in the package or in the baseline, the metainfo valid, and then, on a
# Debian 13 root without Qt (scripts/debian13-root.sh), a user's path: unpack, create, import,
# Setup, the program's window under Xvfb, the keyring and the key file.
#   BUILD_DIR     the Release build whose programs it packs (build-test); the package goes to
#                 BUILD_DIR/package-linux
#   VILDARO_LINUX_PACKAGE_ROOT  set to "no" to pack and check without the Debian 13 run
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
version=$(sed -n 's/^project(Vildaro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="Vildaro-$version-linux-x86_64"
out="$build/package-linux"
stage="$out/$name"

# What every Linux desktop has, by soname: glibc and the compiler's C++ run time (a second copy
# beside the system's would meet the system's own in the graphics drivers), X11/xcb and the
# OpenGL dispatch (which loads the system's drivers), the Wayland client, fontconfig, D-Bus,
# libsecret. What these need in turn is the baseline's too.
baseline="ld-linux-x86-64.so.2 linux-vdso.so.1 libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2
  librt.so.1 libstdc++.so.6 libgcc_s.so.1
  libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libxcb-randr.so.0 libxcb-render.so.0
  libxcb-shape.so.0 libxcb-shm.so.0 libxcb-sync.so.1 libxcb-xfixes.so.0 libxcb-xkb.so.1
  libSM.so.6 libICE.so.6
  libGL.so.1 libEGL.so.1 libOpenGL.so.0 libGLX.so.0 libGLdispatch.so.0
  libwayland-client.so.0 libwayland-cursor.so.0 libwayland-egl.so.1
  libfontconfig.so.1 libdbus-1.so.3 libsecret-1.so.0"
# The platforms (X11 and Wayland, with the shell, the decoration and the EGL integration that
# Wayland's plugin loads) and the input methods (compose keys, IBus).
plugins="platforms/libqxcb.so platforms/libqwayland-generic.so platforms/libqwayland-egl.so
  wayland-shell-integration/libxdg-shell.so wayland-decoration-client/libbradient.so
  wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so"

fail() {
    echo "linux-package: $*" >&2
    exit 1
}

for p in Vildaro VildaroDb Setup; do
    [ -x "$build/$p" ] || fail "$build/$p is not built"
done
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
qttranslations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)

rm -rf "$out"
mkdir -p "$stage/lib" "$stage/translations" "$stage/licenze" "$stage/sorgenti"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
for p in $plugins; do
    mkdir -p "$stage/plugins/$(dirname "$p")"
    cp "$qtplugins/$p" "$stage/plugins/$p"
done
cp "$qttranslations/qtbase_it.qm" "$stage/translations/"
# The layout's font (metric-compatible with Arial), which not every desktop has: without it the
# captions are drawn in a wider font and cut. The program registers what it finds here.
caratteri=/usr/share/fonts/truetype/liberation2
mkdir -p "$stage/caratteri"
for stile in Regular Bold Italic BoldItalic; do
    cp "$caratteri/LiberationSans-$stile.ttf" "$stage/caratteri/"
done
# Relative to the folder of the program that reads it, wherever that is.
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$stage/qt.conf"
cp "$root/packaging/linux/LEGGIMI.txt" "$stage/LEGGIMI.txt"
cp "$root/LICENSE" "$stage/LICENSE.txt"

# The baseline's closure on this machine: the baseline and everything it loads.
chiuso=$(mktemp)
trap 'rm -f "$chiuso"' EXIT
for so in $baseline; do
    echo "$so" >>"$chiuso"
    percorso=$(ldconfig -p | awk -v so="$so" '$1 == so && /x86-64/ { print $NF; exit }')
    [ -n "$percorso" ] && ldd "$percorso" | awk '{ print $1 }' >>"$chiuso"
done
sort -u -o "$chiuso" "$chiuso"

elfs() {
    echo "$stage/Vildaro" "$stage/VildaroDb" "$stage/Setup"
    find "$stage/plugins" -name '*.so'
}
# Every library that a program or a plugin loads, outside the baseline, into lib/.
for f in $(elfs); do
    ldd "$f" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }'
done | sort -u | while read -r so percorso; do
    grep -qxF "$so" "$chiuso" && continue
    cp -L "$percorso" "$stage/lib/$so"
done
# Run paths: each file finds the package's libraries from where it lies.
for p in Vildaro VildaroDb; do
    patchelf --set-rpath '$ORIGIN/lib' "$stage/$p"
done
for f in "$stage"/lib/*.so*; do
    patchelf --set-rpath '$ORIGIN' "$f"
done
for f in $(find "$stage/plugins" -name '*.so'); do
    patchelf --set-rpath '$ORIGIN/../../lib' "$f"
done

# Each library's Debian package, its source package and version, and its copyright file; the
# licence texts that those files point to in /usr/share/common-licenses, and GPL's and LGPL's,
# to which the About box points.
pacchetti=$(mktemp)
trap 'rm -f "$chiuso" "$pacchetti"' EXIT
for f in "$stage"/lib/*.so* $(find "$stage/plugins" -name '*.so') \
    "$stage/translations/qtbase_it.qm" "$stage"/caratteri/*.ttf; do
    case "$f" in
    "$stage/caratteri/"*) originale="$caratteri/$(basename "$f")" ;;
    "$stage/lib/"*) originale=$(ldconfig -p | awk -v so="$(basename "$f")" \
        '$1 == so && /x86-64/ { print $NF; exit }') ;;
    "$stage/plugins/"*) originale="$qtplugins/${f#"$stage/plugins/"}" ;;
    *) originale="$qttranslations/$(basename "$f")" ;;
    esac
    [ -n "$originale" ] || fail "no system file for $(basename "$f")"
    # dpkg knows a file by the path its package gives, with or without /usr since the merge.
    vero=$(readlink -f "$originale")
    pacchetto=""
    for c in "$vero" "${vero#/usr}" "$originale" "/usr$originale" "${originale#/usr}"; do
        pacchetto=$(dpkg -S "$c" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$pacchetto" ] && break
    done
    [ -n "$pacchetto" ] || fail "no Debian package owns $originale"
    echo "$pacchetto"
done | sort -u >"$pacchetti"
{
    echo "Vildaro $version per Linux (x86-64)"
    echo
    if git -C "$root" rev-parse HEAD >/dev/null 2>&1; then
        commit=$(git -C "$root" rev-parse HEAD)
        echo "Costruito dal commit $commit del repository di Vildaro."
        if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
            echo "ATTENZIONE: con modifiche non registrate in quel commit, che i sorgenti"
            echo "della cartella \"sorgenti\" non contengono."
        fi
    else
        commit=""
        echo "Costruito da sorgenti senza la storia git (commit sconosciuto)."
    fi
    echo "I sorgenti completi di quel commit sono nella cartella \"sorgenti\"."
    echo
    echo "Le librerie delle cartelle \"lib\" e \"plugins\", le traduzioni di Qt e i"
    echo "caratteri della cartella \"caratteri\" sono"
    echo "i file binari di Debian 12 (bookworm), invariati salvo il percorso di"
    echo "ricerca delle librerie (RUNPATH, impostato con patchelf); si possono"
    echo "sostituire con altre versioni compatibili. I loro sorgenti, con le"
    echo "modifiche di Debian, si trovano su https://snapshot.debian.org/package/"
    echo "seguito dal nome e dalla versione del pacchetto sorgente (per esempio"
    echo "https://snapshot.debian.org/package/qt6-base/6.4.2+dfsg-10/), oppure con"
    echo "\"apt-get source NOME=VERSIONE\" su Debian 12:"
    echo
    echo "pacchetto binario / pacchetto sorgente versione"
    while read -r p; do
        dpkg-query -W -f '${Package} / ${source:Package} ${source:Version}\n' "$p"
    done <"$pacchetti"
    echo
    echo "I testi delle licenze e le note sul copyright di ciascun pacchetto sono nella"
    echo "cartella \"licenze\" (NOME.copyright, dal file copyright di Debian)."
} >"$stage/SORGENTI.txt"
while read -r p; do
    cp "/usr/share/doc/$p/copyright" "$stage/licenze/$p.copyright"
done <"$pacchetti"
cp "$root/LICENSE" "$stage/licenze/Vildaro.LICENSE"
for licenza in GPL-3 LGPL-3 $(cat "$stage"/licenze/*.copyright |
    grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*' | sed 's|.*/||' | sort -u); do
    [ -f "/usr/share/common-licenses/$licenza" ] && cp "/usr/share/common-licenses/$licenza" \
        "$stage/licenze/$licenza"
done
if [ -n "$commit" ]; then
    git -C "$root" archive --format=tar.gz --prefix="Vildaro-$version/" \
        -o "$stage/sorgenti/Vildaro-$version-${commit%"${commit#????????????}"}.tar.gz" "$commit"
fi

# The checks. The package's own files, and nothing else at its top.
contenuto=$(ls "$stage" | tr '\n' ' ')
atteso="LEGGIMI.txt LICENSE.txt SORGENTI.txt Setup Vildaro Vildaro.svg VildaroDb caratteri lib licenze org.vildaro.Vildaro.metainfo.xml plugins qt.conf sorgenti translations "
[ "$contenuto" = "$atteso" ] || fail "the package holds $contenuto; expected $atteso"
# Every file a program or plugin loads comes from the package or the baseline, and
# nothing of the package is left that no run path reaches.
for f in $(elfs) "$stage"/lib/*.so*; do
    ldd "$f" | awk '$2 == "=>" { print $1, $3 }' | while read -r so percorso; do
        case "$(readlink -f "$percorso")" in
        "$stage/lib/"*) ;;
        *) grep -qxF "$so" "$chiuso" || fail "$(basename "$f") loads $so from $percorso" ;;
        esac
    done
done
for so in ld-linux-x86-64.so.2 libc.so.6 libstdc++.so.6 libGL.so.1 libX11.so.6 libxcb.so.1 \
    libwayland-client.so.0 libfontconfig.so.1 libdbus-1.so.3 libsecret-1.so.0; do
    [ ! -e "$stage/lib/$so" ] || fail "the package carries $so, which the system must give"
done
for so in libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6 libQt6DBus.so.6 libQt6XcbQpa.so.6 \
    libQt6WaylandClient.so.6 libqt6keychain.so.1 libsqlcipher.so.0 libcrypto.so.3 \
    libical.so.3 libnettle.so.8 libicuuc.so.72; do
    [ -f "$stage/lib/$so" ] || fail "the package lacks $so"
done
for testo in GPL-3 LGPL-3 Apache-2.0 libqt6core6.copyright libsqlcipher0.copyright \
    libical3.copyright libssl3.copyright fonts-liberation2.copyright; do
    [ -s "$stage/licenze/$testo" ] || fail "the package lacks licenze/$testo"
done
grep -q "qt6-base 6.4.2" "$stage/SORGENTI.txt" || fail "SORGENTI.txt names no qt6-base"
[ -z "$commit" ] || grep -q "$commit" "$stage/SORGENTI.txt" || fail "SORGENTI.txt lacks the commit"
appstreamcli validate --no-net "$stage/org.vildaro.Vildaro.metainfo.xml" >/dev/null ||
    fail "$(appstreamcli validate --no-net "$stage/org.vildaro.Vildaro.metainfo.xml")"

(cd "$out" && tar --owner=0 --group=0 -czf "$name.tar.gz" "$name")
echo "linux-package: $out/$name.tar.gz ($(du -k "$out/$name.tar.gz" | cut -f1) KB," \
    "$(ls "$stage/lib" | wc -l) libraries) holds what it should"

[ "${VILDARO_LINUX_PACKAGE_ROOT:-yes}" = no ] && exit 0
sh "$root/scripts/linux-package-debian13.sh" "$out/$name.tar.gz"
