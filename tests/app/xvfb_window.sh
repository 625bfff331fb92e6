#!/usr/bin/env bash
# The real program on a real X server (Xvfb): a database with one appointment
# due today, made by the installation tool, then Vildaro started beside it.
# The window must appear, titled "Vildaro", with a client area of 325x155 that
# the window manager may not change, and no close, minimize or maximize
# function. Under a window manager that offers a close button all the same
# (openbox), closing the window from it is refused and the program goes on;
# Configura and Info, opened from the keyboard, are transient for the main
# window; every window's Motif hints leave out the minimise and maximise
# buttons (which openbox draws all the same); minimised from openbox's title
# bar, a dialog and the main window that openbox hides with it come back at
# once as they were left (what was chosen in Configura is then saved by its OK). SIGTERM, as a
# session manager sends it, then ends it through Esci: status 0 and no
# write-ahead log left beside the database. There is no session bus, and none
# is started for the program: a dbus-launch first in its PATH, which only
# notes its calls, is never called. Everything is then removed.
#
#   xvfb_window.sh <Vildaro> <VildaroDb>
set -euo pipefail
source "$(dirname "$0")/xvfb_comune.sh"

# riduci_e_riporta <window id> <title>: minimises the dialog from the window manager (openbox
# minimises the main window with it); the design has no minimise button, so both come back by
# themselves at once, the dialog still open, the program still running.
riduci_e_riporta() {
  xdotool windowminimize "$1"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { echo "minimising $2 ended Vildaro" >&2; exit 1; }
  xwininfo -id "$1" >/dev/null 2>&1 || { echo "minimising $2 closed it" >&2; exit 1; }
  for finestra in "$1" "$id"; do
    for _ in $(seq 1 50); do
      xwininfo -id "$finestra" 2>/dev/null | grep -q IsViewable && break
      sleep 0.1
    done
    xwininfo -id "$finestra" 2>/dev/null | grep -q IsViewable \
      || { echo "after minimising $2, window $finestra stays hidden" >&2; exit 1; }
  done
  xdotool windowactivate --sync "$1" 2>/dev/null
}

# decorazioni <window id> <title>: the Motif hints name the decorations too (flag 0x2), and
# among them no minimise (0x20) or maximise (0x40) button and no resize handle (0x04).
decorazioni() {
  local motif flag decor
  motif=$(xprop -id "$1" _MOTIF_WM_HINTS)
  flag=$(sed -E 's/.*= *(0x[0-9a-f]+),.*/\1/' <<<"$motif")
  decor=$(sed -E 's/.*= *0x[0-9a-f]+, *0x[0-9a-f]+, *(0x[0-9a-f]+).*/\1/' <<<"$motif")
  if (( (flag & 0x2) == 0 || (decor & 0x64) != 0 )); then
    echo "$2: the window manager is not told to leave out the buttons: $motif" >&2
    exit 1
  fi
}

if [[ "${1:-}" == "--dentro" ]]; then
  # Inside the X session: start, wait for the window, look at it.
  cartella=$2
  pid=
  wm=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; [[ -n $wm ]] && kill "$wm" 2>/dev/null; wait 2>/dev/null || true' EXIT
  # A window manager that ignores the hints about the title bar's buttons.
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
  wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start" >&2; exit 1; }
  # No session bus: D-Bus's library would have dbus-launch start one for whoever asks.
  mkdir -p "$cartella/programmi"
  printf '#!/bin/sh\necho "$@" >> "%s"\nexit 1\n' "$cartella/dbus-launch-chiamato" \
    >"$cartella/programmi/dbus-launch"
  chmod +x "$cartella/programmi/dbus-launch"
  unset DBUS_SESSION_BUS_ADDRESS
  PATH="$cartella/programmi:$PATH" QT_QPA_PLATFORM=xcb "$cartella/Vildaro" >"$cartella/uscita.txt" 2>&1 &
  pid=$!
  riga=
  for _ in $(seq 1 200); do   # at most 20 s
    # The window exists, with its size, a moment before it is mapped: wait for both.
    if riga=$(xwininfo -root -tree | grep -E '^ *0x[0-9a-f]+ "Vildaro": \(.*\) +325x155\+' | head -n1) \
      && xwininfo -id "$(awk '{print $1}' <<<"$riga")" | grep -q 'Map State: IsViewable'; then
      break
    fi
    riga=
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Vildaro ended before showing its window:" >&2
      cat "$cartella/uscita.txt" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [[ -z $riga ]]; then
    echo "no 325x155 window titled \"Vildaro\" within 20 s; windows seen:" >&2
    xwininfo -root -tree >&2
    exit 1
  fi
  id=$(awk '{print $1}' <<<"$riga")
  echo "window: $riga"

  info=$(xwininfo -id "$id")
  grep -q 'Map State: IsViewable' <<<"$info" || { echo "window not shown: $info" >&2; exit 1; }
  grep -q 'Width: 325$' <<<"$info" || { echo "client width not 325: $info" >&2; exit 1; }
  grep -q 'Height: 155$' <<<"$info" || { echo "client height not 155: $info" >&2; exit 1; }
  [[ $(xprop -id "$id" WM_NAME) == 'WM_NAME(STRING) = "Vildaro"' ]] \
    || { echo "title: $(xprop -id "$id" WM_NAME)" >&2; exit 1; }

  # A fixed size: the window manager is told both limits.
  suggerimenti=$(xprop -id "$id" WM_NORMAL_HINTS)
  grep -q 'minimum size: 325 by 155' <<<"$suggerimenti" \
    && grep -q 'maximum size: 325 by 155' <<<"$suggerimenti" \
    || { echo "size not fixed: $suggerimenti" >&2; exit 1; }

  # Motif hints: flags, functions, decorations, ... Among the functions offered
  # to the window manager, none of minimize (0x08), maximize (0x10), close (0x20).
  motif=$(xprop -id "$id" _MOTIF_WM_HINTS)
  funzioni=$(sed -E 's/.*= *0x[0-9a-f]+, *(0x[0-9a-f]+).*/\1/' <<<"$motif")
  flag=$(sed -E 's/.*= *(0x[0-9a-f]+),.*/\1/' <<<"$motif")
  if (( (flag & 0x1) == 0 || (funzioni & 0x38) != 0 )); then
    echo "the window manager may close, minimize or maximize it: $motif" >&2
    exit 1
  fi

  decorazioni "$id" Vildaro
  kill -0 "$pid" || { echo "Vildaro is no longer running" >&2; exit 1; }
  echo "title, client size 325x155, fixed size and missing window functions as designed"

  # The close that openbox offers anyway (its button, its window menu, Alt+F4 all
  # ask the window the same way): refused, the program goes on.
  wmctrl -i -c "$id"
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "the window manager's close ended Vildaro" >&2; exit 1; }
  xwininfo -id "$id" | grep -q 'Map State: IsViewable' \
    || { echo "the window manager's close hid the window" >&2; exit 1; }
  echo "the window manager's close was refused"

  # The two dialogs, opened from the keyboard: transient for the main window, so that window
  # managers keep them above it, and minimised from openbox's title bar (which offers it
  # whatever the hints say) they come back as they were left. From the date box, where the
  # focus starts, eight Tabs reach "C" (the four boxes shown, the repetition, the three mode
  # buttons).
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab Tab space
  dialogo=$(finestra_mostrata "$pid" '"Configura": \(') || { echo "no Configura" >&2; exit 1; }
  [[ $(xprop -id "$dialogo" WM_TRANSIENT_FOR) == *"# $id" ]] \
    || { echo "Configura: $(xprop -id "$dialogo" WM_TRANSIENT_FOR), main window $id" >&2; exit 1; }
  decorazioni "$dialogo" Configura
  # The third policy, and 7 days typed.
  xdotool key --delay 150 Down Down Tab 7
  sleep 0.3
  riduci_e_riporta "$dialogo" Configura
  # "OK", after "Esegui all'avvio": what was chosen before the minimise is saved.
  xdotool key --delay 150 Tab Tab space
  for _ in $(seq 1 50); do
    xwininfo -id "$dialogo" 2>/dev/null | grep -q IsViewable || break
    sleep 0.1
  done
  config=$(sql_con "$cartella/Vildaro.dat" "$(cat "$cartella/Vildaro.key")" "SELECT Elimina, giorni FROM Config;")
  [[ $config == "2|7" ]] || { echo "Configura saved $config after the minimise, not 2|7" >&2; exit 1; }
  # The focus is back on "C": one Tab on is "I".
  xdotool key --delay 150 Tab space
  dialogo=$(finestra_mostrata "$pid" '"Info": \(') || { echo "no Info" >&2; exit 1; }
  [[ $(xprop -id "$dialogo" WM_TRANSIENT_FOR) == *"# $id" ]] \
    || { echo "Info: $(xprop -id "$dialogo" WM_TRANSIENT_FOR), main window $id" >&2; exit 1; }
  decorazioni "$dialogo" Info
  riduci_e_riporta "$dialogo" Info
  xdotool key space
  echo "Configura and Info: transient for the main window, back as left after a minimise"

  # SIGTERM ends it through Esci.
  kill -TERM "$pid"
  stato=0
  wait "$pid" || stato=$?
  pid=
  (( stato == 0 )) || { echo "SIGTERM: exit status $stato" >&2; cat "$cartella/uscita.txt" >&2; exit 1; }
  [[ ! -e "$cartella/Vildaro.dat-wal" ]] || { echo "SIGTERM left Vildaro.dat-wal behind" >&2; exit 1; }
  echo "SIGTERM ended it with status 0 and the database closed"
  if [[ -e "$cartella/dbus-launch-chiamato" ]]; then
    echo "a session bus was started for the program: dbus-launch $(cat "$cartella/dbus-launch-chiamato")" >&2
    exit 1
  fi
  echo "no session bus was started"
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-xvfb.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT

# The program takes its database from its own folder: a copy of the built
# executable goes beside a new database.
installa "$lavoro" "$vildaro" "$vildarodb"

# One appointment due today, with a stale count, written with the key the
# installation tool stored.
sql_con "$lavoro/Vildaro.dat" "$(cat "$lavoro/Vildaro.key")" \
  "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) VALUES ('$(date +%F)', '09:00', '10:00', 'Prova sotto Xvfb', 5, 999);" >/dev/null
"$vildarodb" check "$lavoro" | grep -q ': 1 impegni;' \
  || { echo "the appointment did not go in: $("$vildarodb" check "$lavoro" 2>&1)" >&2; exit 1; }

timeout 120 "$(dirname "$0")/con_xvfb.sh" 1024x768x24 "$0" --dentro "$lavoro"
