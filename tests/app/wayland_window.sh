#!/usr/bin/env bash
# The real program's three windows under Wayland with Qt's own title bar, against the same
# windows on X11. A headless sway (no screen, no input device) that lets Qt draw its decorations
# (border csd) runs the program; a virtual keyboard (wtype) opens "Configura" and "Info" from the
# side menu, and grim takes each window. The same keys on Xvfb give the X11 pictures. Every
# control of every window must be the same to the pixel in both (confronta_finestre.py). A
# virtual pointer (puntatore_virtuale.py) first passes over "Nuovo" and "C": each highlights
# (opens) under it and is back at rest once it has left, and the program writes nothing while it
# runs. Then the pointer drags the corner of each window (the settings dialog, the About box, the
# main window): the compositor's idea of the window must stay what is drawn, the bottom row must
# still take clicks (the About box's OK, the main window's >|). A click on the owner of each
# dialog (under sway's default focus_on_window_activation, and under "smart" for the settings)
# must leave the dialog on top of sway's stack, drawn as it was, with what was typed into it and
# the keys still reaching it: the choice made around the clicks is read back from the file; and
# a click on the main window under a message box over the settings dialog must leave both
# dialogs above it. sway refuses to run as root: run as root, the test runs sway and the program
# as "nobody".
#
#   wayland_window.sh <Vildaro> <VildaroDb>
set -euo pipefail
qui=$(cd "$(dirname "$0")" && pwd)
source "$qui/xvfb_comune.sh"

# cattura_x11 <window id> <png>: the window's client area, from the X server.
cattura_x11() {
  local info x y w h
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  /usr/bin/python3 -c 'import sys; from PIL import ImageGrab
x, y, w, h = map(int, sys.argv[2:6])
ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=sys.argv[1]).save(sys.argv[6])' \
    "$DISPLAY" "$x" "$y" "$w" "$h" "$2"
}

if [[ "${1:-}" == "--x11" ]]; then
  cartella=$2
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  QT_QPA_PLATFORM=xcb "$cartella/Vildaro" >"$cartella/uscita-x11.txt" 2>&1 &
  pid=$!
  id=$(finestra_mostrata "$pid" '"Vildaro": \(.*\) +325x155\+') \
    || { echo "no main window on X11" >&2; cat "$cartella/uscita-x11.txt" >&2; exit 1; }
  xdotool windowfocus --sync "$id"
  sleep 1
  cattura_x11 "$id" "$cartella/foto/main-x11.png"
  # From the date box, where the focus starts: ten Tabs to "C" (the four boxes shown, the
  # repetition, the three mode buttons, the two enabled arrows), which opens the settings.
  xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
  dialogo=$(finestra_mostrata "$pid" '"Configura": \(') || { echo "no Configura on X11" >&2; exit 1; }
  sleep 1
  cattura_x11 "$dialogo" "$cartella/foto/config-x11.png"
  xdotool key Escape
  for _ in $(seq 1 50); do
    xwininfo -id "$dialogo" 2>/dev/null | grep -q IsViewable || break
    sleep 0.1
  done
  xdotool key --delay 150 Tab space
  dialogo=$(finestra_mostrata "$pid" '"Info": \(') || { echo "no Info on X11" >&2; exit 1; }
  sleep 1
  cattura_x11 "$dialogo" "$cartella/foto/info-x11.png"
  exit 0
fi

if [[ "${1:-}" == "--wayland" ]]; then
  cartella=$2
  foto=$cartella/foto
  sway_pid=
  pid=
  puntatore=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; [[ -n $puntatore ]] && kill "$puntatore" 2>/dev/null; [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  cat >"$cartella/sway.conf" <<'FINE'
xwayland disable
output HEADLESS-1 resolution 800x600 bg #808080 solid_color
default_border none
for_window [app_id="Vildaro"] border csd
FINE
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$cartella/sway.conf" >"$cartella/sway.txt" 2>&1 &
  sway_pid=$!
  for _ in $(seq 1 100); do
    ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [[ -S $XDG_RUNTIME_DIR/wayland-1 ]] && break
    sleep 0.1
  done
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null) \
    || { echo "sway did not start:" >&2; cat "$cartella/sway.txt" >&2; exit 1; }
  export SWAYSOCK WAYLAND_DISPLAY=wayland-1
  QT_QPA_PLATFORM=wayland "$cartella/Vildaro" >"$cartella/uscita-wayland.txt" 2>&1 &
  pid=$!
  # mostrata <title>: waits until the compositor shows a window with this title.
  mostrata() {
    for _ in $(seq 1 200); do
      swaymsg -t get_tree | grep -q "\"name\": \"$1\"" && return 0
      kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  # fotografa <name>: the screen and the compositor's tree.
  fotografa() {
    sleep 1
    grim "$foto/$1-wayland.png"
    swaymsg -t get_tree >"$foto/$1-wayland.json"
  }
  mostrata Vildaro || { echo "no main window under Wayland:" >&2; cat "$cartella/uscita-wayland.txt" >&2; exit 1; }
  fotografa main
  # The pointer, which this compositor has only as a virtual one: over "Nuovo" and over "C",
  # three moves each (the first takes the capture, the next highlights), then away to the
  # screen's corner, outside every window, where it stays for the pictures that follow.
  # While the virtual keyboard types, no virtual pointer: with both, sway tells the window twice
  # that the keyboard has left it, and Qt says so on its output.
  apri_puntatore() {
    coproc PUNTATORE { /usr/bin/python3 "$qui/puntatore_virtuale.py" 800 600; }
    puntatore=$PUNTATORE_PID
  }
  # Its input closed, the pointer's client ends; the pointer stays where it was left.
  chiudi_puntatore() {
    exec {PUNTATORE[1]}>&-
    wait "$puntatore" || true
    puntatore=
  }
  apri_puntatore
  # comanda <command>: one command to the pointer's client (puntatore_virtuale.py), once the
  # compositor has had it.
  comanda() {
    local risposta=
    echo "$*" >&"${PUNTATORE[1]}"
    read -r -t 10 risposta <&"${PUNTATORE[0]}" || true
    [[ $risposta == ok ]] || { echo "the virtual pointer did not take \"$*\"" >&2; exit 1; }
    sleep 0.2
  }
  punta() { comanda move "$1" "$2"; }
  # rettangolo <title> [<tree>]: x y width height of the shown window with this title, as sway
  # has it now (or had it, in a tree it wrote).
  rettangolo() {
    { if [[ -n ${2:-} ]]; then cat "$2"; else swaymsg -t get_tree; fi; } | /usr/bin/python3 -c '
import json, sys
da_vedere = [json.load(sys.stdin)]
while da_vedere:
    nodo = da_vedere.pop()
    if nodo.get("name") == sys.argv[1] and nodo.get("visible"):
        r = nodo["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
    da_vedere += nodo.get("nodes", []) + nodo.get("floating_nodes", [])' "$1"
  }
  # trascina_angolo <title>: a drag of the window's bottom right corner (Qt's border) outwards,
  # after which the compositor's rectangle must be the one it had before.
  trascina_angolo() {
    local x y w h d prima dopo
    prima=$(rettangolo "$1")
    read -r x y w h <<<"$prima"
    punta $((x + w - 2)) $((y + h - 2))
    punta $((x + w - 1)) $((y + h - 1))
    comanda press
    for d in 10 20 30 40; do
      punta $((x + w - 1 + d)) $((y + h - 1 + d))
    done
    comanda release
    punta 799 599
    sleep 0.5
    dopo=$(rettangolo "$1")
    [[ $dopo == "$prima" ]] \
      || { echo "$1: after a drag of its corner the compositor has $dopo, not $prima" >&2; exit 1; }
  }
  # scomparsa <title>: waits until the window with this title is no longer shown.
  scomparsa() {
    for _ in $(seq 1 50); do
      swaymsg -t get_tree | grep -q "\"name\": \"$1\"" || return 0
      sleep 0.1
    done
    return 1
  }
  read -r ox oy < <(/usr/bin/python3 "$qui/confronta_finestre.py" --origine "$foto" main)
  for passaggio in "nuovo 120 1920" "c 4560 240"; do
    read -r nome tx ty <<<"$passaggio"
    for d in 3 5 7; do
      punta $((ox + tx / 15 + d)) $((oy + ty / 15 + d))
    done
    sleep 0.5
    grim "$foto/sopra-$nome-wayland.png"
    punta 799 599
    sleep 0.5
    grim "$foto/lasciato-$nome-wayland.png"
  done
  chiudi_puntatore
  # The virtual keyboard needs a moment before the window hears it.
  wtype -s 300 -k Tab -s 150 -k Tab -s 150 -k Tab -s 150 -k Tab -s 150 -k Tab -s 150 -k Tab \
    -s 150 -k Tab -s 150 -k Tab -s 150 -k Tab -s 150 -k Tab -s 150 -k space
  mostrata Configura || { echo "no Configura under Wayland" >&2; exit 1; }
  fotografa config
  apri_puntatore
  trascina_angolo Configura
  chiudi_puntatore
  # The dialog's client area on the screen now, as grim takes it ("x,y wxh"): its corner inside
  # the compositor's rectangle (Qt's title bar and border around it) from the first picture.
  # The title bar is left out of the pictures compared below: Qt lays its text out anew, a
  # pixel or two apart, for a window mapped anew.
  read -r cx cy < <(/usr/bin/python3 "$qui/confronta_finestre.py" --origine "$foto" config)
  read -r x0 y0 _ < <(rettangolo Configura "$foto/config-wayland.json")
  area_configura() {
    local x y
    read -r x y _ < <(rettangolo Configura)
    echo "$((x + cx - x0)),$((y + cy - y0)) $((4680 / 15))x$((2505 / 15))"
  }
  # in_cima [<n>]: the titles of the n windows (one unless told) on top of sway's floating
  # windows, the highest last.
  in_cima() {
    swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
da_vedere = [json.load(sys.stdin)]
while da_vedere:
    nodo = da_vedere.pop()
    if nodo.get("type") == "workspace" and nodo.get("floating_nodes"):
        print(*(n.get("name") for n in nodo["floating_nodes"][-int(sys.argv[1]):]))
    da_vedere += nodo.get("nodes", [])' "${1:-1}"
  }
  # ok_configura: a click on the settings dialog's OK.
  ok_configura() {
    local x y
    read -r x y _ < <(area_configura | tr ', x' '   ')
    punta $((x + (2520 + 375 / 2) / 15)) $((y + (2160 + 255 / 2) / 15))
    comanda click
    punta 799 599
  }
  # The third option without its delay, and OK: a message box over the settings dialog. A click
  # on the main window below both (its left border, under the box) must leave the two dialogs
  # above it, the box on top; once the box has gone, the settings dialog stays above the main
  # window and takes the keys that follow.
  wtype -s 300 -k Down -s 150 -k Down
  apri_puntatore
  ok_configura
  mostrata Errore || { echo "no message box for a missing delay under Wayland" >&2; exit 1; }
  read -r x y w h < <(rettangolo Vildaro)
  punta $((x + 1)) $((y + h - 5))
  comanda click
  punta 799 599
  sleep 1
  sopra=$(in_cima 3)
  [[ $sopra == "Vildaro Configura Errore" ]] \
    || { echo "after a click on the main window, sway stacks $sopra" >&2; exit 1; }
  chiudi_puntatore
  wtype -s 1000 -k Return
  scomparsa Errore || { echo "after a click on the main window the message box hears no Enter" >&2
                        exit 1; }
  sleep 0.5
  sopra=$(in_cima)
  [[ $sopra == Configura ]] \
    || { echo "after the message box, $sopra is above Configura" >&2; exit 1; }
  # The first digit of the delay, then the focus back on the option (a caret would blink in the
  # pictures below): what the clicks on the owner must leave as it is, taken while the virtual
  # keyboard is still there (without a keyboard the window is drawn inactive).
  area=$(area_configura)
  wtype -s 300 -k Tab -s 150 1 -s 150 -M shift -k Tab -m shift -s 2000 &
  tastiera=$!
  sleep 1.8
  grim -g "$area" "$foto/configura-scelta-wayland.png"
  wait "$tastiera"
  apri_puntatore
  # clic_sul_proprietario <setting>: with sway's focus_on_window_activation so, a click on the
  # main window where the dialog leaves it uncovered (its left border), which sway answers by
  # raising and focusing the main window. The dialog must be back on top of sway's stack and
  # drawn as it was when the choice was made, over its owner.
  clic_sul_proprietario() {
    local x y w h sopra
    swaymsg focus_on_window_activation "$1" >/dev/null
    read -r x y w h < <(rettangolo Vildaro)
    punta $((x + 1)) $((y + h / 2))
    comanda click
    punta 799 599
    sleep 1
    grim "$foto/clic-$1-wayland.png"
    sopra=$(in_cima)
    [[ $sopra == Configura ]] || {
      echo "focus_on_window_activation $1: after a click on its owner, $sopra is above" \
        "Configura" >&2
      exit 1
    }
    grim -g "$(area_configura)" "$foto/configura-dopo-$1-wayland.png"
    /usr/bin/python3 -c 'import sys; from PIL import Image, ImageChops
prima, dopo = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
sys.exit(1 if ImageChops.difference(prima, dopo).getbbox() else 0)' \
      "$foto/configura-scelta-wayland.png" "$foto/configura-dopo-$1-wayland.png" || {
      echo "focus_on_window_activation $1: after a click on its owner Configura is not drawn" \
        "as before" >&2
      exit 1
    }
  }
  # sway's default, then the setting of GNOME and KDE, under which the dialog's own request for
  # the focus is granted too.
  clic_sul_proprietario urgent
  clic_sul_proprietario smart
  chiudi_puntatore
  # The delay's second digit must reach the dialog (after the first, which Tab selects), and OK
  # store both.
  wtype -s 1000 -k Tab -s 150 -k End -s 150 0
  apri_puntatore
  ok_configura
  chiudi_puntatore
  scomparsa Configura || { echo "after clicks on its owner Configura's OK takes none" >&2; exit 1; }
  wtype -s 300 -k Tab -s 150 -k space
  mostrata Info || { echo "no Info under Wayland" >&2; exit 1; }
  fotografa info
  apri_puntatore
  trascina_angolo Info
  # A click on the owner of the About box too, which must stay above it.
  read -r x y w h < <(rettangolo Vildaro)
  punta $((x + 1)) $((y + h / 2))
  comanda click
  punta 799 599
  sleep 1
  sopra=$(in_cima)
  [[ $sopra == Info ]] || { echo "after a click on its owner, $sopra is above Info" >&2; exit 1; }
  # OK, at the bottom of the box, wherever the box is now.
  read -r ix iy < <(/usr/bin/python3 "$qui/confronta_finestre.py" --origine "$foto" info)
  read -r x0 y0 _ < <(rettangolo Info "$foto/info-wayland.json")
  read -r x y _ < <(rettangolo Info)
  punta $((ix + x - x0 + (2093 + 495 / 2) / 15)) $((iy + y - y0 + (2760 + 255 / 2) / 15))
  comanda click
  punta 799 599
  scomparsa Info || {
    echo "after a drag of its corner and a click on its owner the About box's OK takes no click" >&2
    exit 1
  }
  trascina_angolo Vildaro
  # >|, in the bottom row: the last of the two appointments is shown, and the window changes.
  read -r x y w h < <(rettangolo Vildaro)
  grim -g "$x,$y ${w}x$h" "$foto/prima-fine-wayland.png"
  punta $((ox + (4320 + 255 / 2) / 15)) $((oy + (1920 + 255 / 2) / 15))
  comanda click
  punta 799 599
  sleep 0.5
  grim -g "$x,$y ${w}x$h" "$foto/dopo-fine-wayland.png"
  /usr/bin/python3 -c 'import sys; from PIL import Image, ImageChops
prima, dopo = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
sys.exit(0 if ImageChops.difference(prima, dopo).getbbox() else 1)' \
    "$foto/prima-fine-wayland.png" "$foto/dopo-fine-wayland.png" \
    || { echo "after a drag of its corner the main window's >| takes no click" >&2; exit 1; }
  chiudi_puntatore
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d /tmp/vildaro-wayland.XXXXXX)
trap 'rm -rf "$lavoro"' EXIT
installa "$lavoro" "$vildaro" "$vildarodb"
chiave=$(cat "$lavoro/Vildaro.key")
# A long description, and two due appointments so that both arrows ">" are enabled.
sql_con "$lavoro/Vildaro.dat" "$chiave" "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) VALUES ('$(date +%F)', '09:00', '10:30', 'Riunione con amministratore e tutti i condomini', 5, 9), ('$(date -d tomorrow +%F)', NULL, NULL, 'due', 5, 9);" >/dev/null
mkdir -p "$lavoro/foto"

timeout 120 "$(dirname "$0")/con_xvfb.sh" 800x600x24 "$0" --x11 "$lavoro"

mkdir -p "$lavoro/run" "$lavoro/home"
chmod 0700 "$lavoro/run"
ambiente=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ="${TZ:-UTC}"
  HOME="$lavoro/home" XDG_RUNTIME_DIR="$lavoro/run" XDG_CONFIG_HOME="$lavoro/home/config"
  XDG_DATA_HOME="$lavoro/home/data" XDG_CACHE_HOME="$lavoro/home/cache"
  XDG_STATE_HOME="$lavoro/home/state")
if (( $(id -u) == 0 )); then
  chmod 0755 "$lavoro"
  chown -R nobody:"$(id -gn nobody)" "$lavoro"
  timeout 120 setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
    "${ambiente[@]}" "$0" --wayland "$lavoro"
else
  timeout 120 "${ambiente[@]}" "$0" --wayland "$lavoro"
fi
# Nothing to say while it runs, whatever the pointer does (the end of the compositor aside).
if grep -v "Wayland connection broke" "$lavoro/uscita-wayland.txt" >&2; then
  echo "the program wrote the lines above under Wayland" >&2
  exit 1
fi

# The option and the delay chosen around the clicks on the owner of the settings dialog.
scelta=$(sql_con "$lavoro/Vildaro.dat" "$chiave" "SELECT Elimina, giorni FROM Config;" | tail -n 1)
[[ $scelta == "2|10" ]] \
  || { echo "the settings dialog stored \"$scelta\", not the third option and 10 days" >&2
       exit 1; }

/usr/bin/python3 "$qui/confronta_finestre.py" "$lavoro/foto" \
  || { cp -r "$lavoro/foto" "${TMPDIR:-/tmp}/vildaro-wayland-foto.$$" 2>/dev/null
       echo "pictures kept in ${TMPDIR:-/tmp}/vildaro-wayland-foto.$$" >&2; exit 1; }
