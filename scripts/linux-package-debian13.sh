#!/bin/sh
# The Linux package as a user of another distribution meets it: on a Debian 13 root without Qt
# (scripts/debian13-root.sh), as an ordinary user, the tarball unpacked into
# ~/Applicazioni/Vildaro, every library found, "VildaroDb create ." with no session bus (the key
# file), a calendar imported, Setup's menu entries, and the program started through its menu
# entry's command on this machine's Xvfb until its window is shown; then SIGTERM, which ends it
# as "Esci" does, and the appointment read back; then the same program under a headless sway
# (Wayland) in the root. A second copy is made with the desktop's keyring
# (a D-Bus session and gnome-keyring) and opened through it. The root is mounted read-only in a
# mount namespace of this script's own, with a scratch home and /tmp over it, so that a run
# changes nothing of the cached root.
#   $1                 the tarball (Vildaro-<version>-linux-x86_64.tar.gz)
#   VILDARO_SCREENSHOT a PNG file to take the X11 screen into (none); the Wayland one goes
#                      beside it, as NAME-wayland.png
set -eu
# debootstrap, the mount namespace and chroot need root.
[ "$(id -u)" -eq 0 ] || exec sudo VILDARO_SCREENSHOT="${VILDARO_SCREENSHOT:-}" sh "$0" "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(readlink -f "$1")
debian=$(sh "$root/scripts/debian13-root.sh" | tail -n 1)
utente=4242

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-debian13.XXXXXX")
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "linux-package-debian13: $*" >&2
    exit 1
}

home="$scratch/home"
mkdir -p "$home" "$scratch/tmp/.X11-unix" "$scratch/tmp/runtime"
chmod 0700 "$home" "$scratch/tmp/runtime"
chmod 1777 "$scratch/tmp"
chown "$utente:$utente" "$scratch/tmp/runtime"
cp "$tarball" "$home/"
# An all-day event tomorrow with a reminder two days before: due today, so the window opens.
domani=$(date -d tomorrow +%Y%m%d)
printf '%s\r\n' BEGIN:VCALENDAR VERSION:2.0 PRODID:-//Vildaro//prova//IT BEGIN:VEVENT \
    UID:prova-debian13@vildaro DTSTAMP:20260101T000000Z "DTSTART;VALUE=DATE:$domani" \
    "SUMMARY:Revisione dell'auto" BEGIN:VALARM ACTION:DISPLAY DESCRIPTION:Promemoria \
    TRIGGER:-P2D END:VALARM END:VEVENT END:VCALENDAR >"$home/lavoro.ics"

# The user's steps inside the root; the first argument names the step.
cat >"$home/passi.sh" <<'PASSI'
set -eu
fail() { echo "in Debian 13: $*" >&2; exit 1; }
disfa() {
    mkdir -p ~/Applicazioni
    rm -rf ~/Applicazioni/"$1"
    tar -xzf ~/Vildaro-*-linux-x86_64.tar.gz -C ~/Applicazioni
    mv ~/Applicazioni/Vildaro-*-linux-x86_64 ~/Applicazioni/"$1"
    cd ~/Applicazioni/"$1"
}
case "$1" in
crea)
    if dpkg-query -W -f '${Package}\n' | grep -i '^libqt\|^qt[56]'; then fail "Qt is installed"; fi
    if find /usr/share/fonts -iname '*liberation*' | grep -q .; then fail "Liberation is installed"; fi
    disfa Vildaro
    for f in Vildaro VildaroDb Setup lib/*.so* $(find plugins -name '*.so'); do
        if ldd "$f" | grep 'not found'; then fail "$f misses a library"; fi
    done
    ./VildaroDb create .
    [ -f Vildaro.key ] || fail "create without a session bus wrote no key file"
    ./VildaroDb import . ~/lavoro.ics
    ./Setup
    voce=~/.local/share/applications/Vildaro/Vildaro.desktop
    grep -qxF "Exec=\"$HOME/Applicazioni/Vildaro/Vildaro\"" "$voce" || fail "$(cat "$voce")"
    grep -qxF "Icon=$HOME/Applicazioni/Vildaro/Vildaro.svg" "$voce" || fail "$(cat "$voce")"
    [ -f ~/Applicazioni/Vildaro/Vildaro\ -\ Nuovo.desktop ] || fail "no launcher beside the program"
    cmp -s org.vildaro.Vildaro.metainfo.xml ~/.local/share/metainfo/org.vildaro.Vildaro.metainfo.xml ||
        fail "Setup put no description for software centres in ~/.local/share/metainfo"
    ;;
avvia)
    # The menu entry's own command, its quotes read as the desktop reads them.
    comando=$(sed -n 's/^Exec=//p' ~/.local/share/applications/Vildaro/Vildaro.desktop)
    echo $$ >~/vildaro.pid
    eval "exec $comando"
    ;;
rileggi)
    cd ~/Applicazioni/Vildaro
    ./VildaroDb export . | grep -q "SUMMARY:Revisione dell'auto" || fail "the appointment is gone"
    ;;
wayland)
    # A headless sway, the program on Qt's Wayland platform until sway lists its window.
    export XDG_RUNTIME_DIR=/tmp/runtime
    printf 'xwayland disable\noutput HEADLESS-1 resolution 800x600\n' >~/sway.conf
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c ~/sway.conf >~/sway.log 2>&1 &
    sway=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 &&
            break
        sleep 0.1
    done
    export WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)"
    cd ~/Applicazioni/Vildaro
    QT_QPA_PLATFORM=wayland ./Vildaro >~/wayland.log 2>&1 &
    programma=$!
    mostrata=""
    for _ in $(seq 300); do
        swaymsg -t get_tree | grep -q '"app_id": "Vildaro"' && mostrata=si && break
        kill -0 "$programma" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$mostrata" ] || { kill "$sway"; fail "no window under Wayland: $(cat ~/wayland.log)"; }
    sleep 1
    [ "${2:-}" = foto ] && grim ~/wayland.png
    kill -TERM "$programma"
    esito=0
    wait "$programma" || esito=$?
    kill "$sway"
    [ "$esito" -eq 0 ] || fail "under Wayland the program ended with $esito: $(cat ~/wayland.log)"
    ;;
portachiavi)
    disfa Vildaro-portachiavi
    echo -n prova | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    ./VildaroDb create .
    [ ! -e Vildaro.key ] || fail "create with a keyring wrote a key file"
    ./VildaroDb check .
    ;;
esac
PASSI
chown -R "$utente:$utente" "$home"

# The host's Xvfb, on a display of its own (tests/common/xvfb_proprio.sh), with a cookie the
# user in the root reads. The server takes every cookie of its file whatever display it names:
# the clients' file names the display the server picked.
. "$root/tests/common/xvfb_proprio.sh"
cookie=$(mcookie)
touch "$scratch/Xauthority-server"
xauth -q -f "$scratch/Xauthority-server" add :0 . "$cookie"
avvia_xvfb 800x600x24 -auth "$scratch/Xauthority-server" || fail "Xvfb did not start"
xvfb=$XVFB_PID
export XAUTHORITY="$scratch/Xauthority"
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
cp "$XAUTHORITY" "$home/.Xauthority"
chown "$utente:$utente" "$home/.Xauthority"
xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not take the cookie"

# One step run as the user in the read-only root.
passo() {
    unshare -m sh -c '
        set -e
        debian=$1 scratch=$2 utente=$3 passo=$4
        mount --bind "$debian" "$debian"
        mount -o remount,bind,ro "$debian"
        mount --bind "$scratch/home" "$debian/home/utente"
        mount --bind "$scratch/tmp" "$debian/tmp"
        mount --bind /tmp/.X11-unix "$debian/tmp/.X11-unix"
        mount -t proc proc "$debian/proc"
        mount --rbind /dev "$debian/dev"
        bus=""
        [ "$passo" = portachiavi ] && bus="dbus-run-session --"
        exec chroot --userspec="$utente:$utente" "$debian" env -i HOME=/home/utente \
            USER=utente LOGNAME=utente PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
            XAUTHORITY=/home/utente/.Xauthority XDG_RUNTIME_DIR=/tmp/runtime \
            $bus sh /home/utente/passi.sh "$passo" "${5:-}"
    ' sh "$debian" "$scratch" "$utente" "$@"
}

passo crea >"$scratch/crea.log" 2>&1 || fail "$(cat "$scratch/crea.log")"
passo avvia >"$scratch/avvia.log" 2>&1 &
avvio=$!
finestra=""
for _ in $(seq 300); do
    finestra=$(xdotool search --onlyvisible --name '^Vildaro$' 2>/dev/null | head -n 1) || true
    [ -n "$finestra" ] && break
    kill -0 "$avvio" 2>/dev/null || break
    sleep 0.1
done
[ -n "$finestra" ] || fail "no window shown: $(cat "$scratch/avvia.log")"
# Drawn before it is taken.
sleep 1
# In the package's own font: the root has none of the layout's.
grep -q "/home/utente/Applicazioni/Vildaro/caratteri/LiberationSans-Regular.ttf" \
    "/proc/$(cat "$home/vildaro.pid")/maps" ||
    fail "the window is not drawn in the package's Liberation Sans"
if [ -n "${VILDARO_SCREENSHOT:-}" ]; then
    import -window root "$VILDARO_SCREENSHOT"
fi
kill -TERM "$(cat "$home/vildaro.pid")"
esito=0
wait "$avvio" || esito=$?
[ "$esito" -eq 0 ] || fail "the program ended with $esito on SIGTERM: $(cat "$scratch/avvia.log")"
passo rileggi >"$scratch/rileggi.log" 2>&1 || fail "$(cat "$scratch/rileggi.log")"
foto=""
[ -z "${VILDARO_SCREENSHOT:-}" ] || foto=foto
passo wayland $foto >"$scratch/wayland.log" 2>&1 || fail "$(cat "$scratch/wayland.log")"
[ -z "$foto" ] || cp "$home/wayland.png" "${VILDARO_SCREENSHOT%.png}-wayland.png"
passo portachiavi >"$scratch/portachiavi.log" 2>&1 || fail "$(cat "$scratch/portachiavi.log")"
echo "linux-package-debian13: on Debian 13 without Qt the package made its database (key file" \
    "and keyring), imported a calendar, made the menu entries and showed its window on X11" \
    "and Wayland"
