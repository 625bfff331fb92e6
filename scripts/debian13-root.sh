#!/bin/sh
# A Debian 13 (trixie) root with nothing of Qt in it, to run the Linux package on a distribution
# other than the one that built it (scripts/linux-package.sh). It holds what every Linux desktop
# has and the package does not carry: glibc and the C++ run time, X11/xcb, OpenGL, the Wayland
# client, fontconfig with a font, D-Bus and a desktop keyring behind libsecret, the zones and the
# keyboard maps, and a Wayland compositor (sway, headless) with grim to see the window. Made with
# debootstrap from the Debian mirror of this machine's apt sources, into
# /var/cache/vildaro/debian13-root-<hash of this script> (VILDARO_CACHE moves it), never into the
# clone; when it is there the script only prints its path. Needs root (debootstrap, chroot).
set -eu
cache=${VILDARO_CACHE:-/var/cache/vildaro}
key=$(sha256sum "$0" | cut -c1-16)
root="$cache/debian13-root-$key"

# The baseline, by its Debian 13 names; the package's own check (linux-package.sh) names the same
# libraries by soname.
baseline="libc6 libstdc++6 libgcc-s1
  libx11-6 libx11-xcb1 libxcb1 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0
  libxcb-sync1 libxcb-xfixes0 libxcb-xkb1 libsm6 libice6 xkb-data
  libgl1 libegl1 libopengl0
  libwayland-client0 libwayland-cursor0 libwayland-egl1 sway grim
  libfontconfig1 fonts-dejavu-core
  libdbus-1-3 dbus-daemon dbus-x11 libsecret-1-0 gnome-keyring
  tzdata"

mkdir -p "$cache"
exec 9>"$cache/debian13-root.lock"
flock 9
if [ -d "$root" ]; then
    echo "$root"
    exit 0
fi

# The first binary entry that is Debian's own archive (not its security one), in deb822 form or
# in a one-line sources.list.
mirror=$(awk '
    /^[Tt]ypes:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
    /^URIs:/ && deb && $2 !~ /security/ { print $2; exit }
' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "debian13-root: no Debian mirror in the apt sources" >&2; exit 1; }

partial="$root.partial"
rm -rf "$partial"
echo "debian13-root: making a Debian 13 root from $mirror (a few minutes)" >&2
debootstrap --variant=minbase --include="$(echo $baseline | tr ' ' ',')" \
    trixie "$partial" "$mirror" >"$cache/debian13-root.log" 2>&1 || {
    tail -n 20 "$cache/debian13-root.log" >&2
    echo "debian13-root: debootstrap failed (log in $cache/debian13-root.log)" >&2
    exit 1
}
if chroot "$partial" dpkg-query -W -f '${Package}\n' | grep -i '^libqt\|^qt6\|^qt5'; then
    echo "debian13-root: Qt came into the root" >&2
    exit 1
fi
# An ordinary user to run the programs as, and nothing left over from the making.
chroot "$partial" useradd -m -u 4242 -s /bin/sh utente
chroot "$partial" apt-get clean
rm -rf "$partial/var/lib/apt/lists/"*
mv "$partial" "$root"
echo "$root"
