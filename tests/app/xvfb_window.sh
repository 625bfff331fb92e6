#!/usr/bin/env bash
# The real program on a real X server (Xvfb): a database with one appointment
# due today, made by the installation tool, then Vildaro started beside it.
# The window must appear, titled "Vildaro", with a client area of 325x155 that
# the window manager may not change, and no close, minimize or maximize
# function. The program is then ended and everything removed.
#
#   xvfb_window.sh <Vildaro> <VildaroDb>
set -euo pipefail

if [[ "${1:-}" == "--dentro" ]]; then
  # Inside the X session: start, wait for the window, look at it.
  cartella=$2
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  QT_QPA_PLATFORM=xcb "$cartella/Vildaro" >"$cartella/uscita.txt" 2>&1 &
  pid=$!
  riga=
  for _ in $(seq 1 200); do   # at most 20 s
    if riga=$(xwininfo -root -tree | grep -E '^ *0x[0-9a-f]+ "Vildaro": \(.*\) +325x155\+'); then
      break
    fi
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

  kill -0 "$pid" || { echo "Vildaro is no longer running" >&2; exit 1; }
  echo "title, client size 325x155, fixed size and missing window functions as designed"
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-xvfb.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT

# The program takes its database from its own folder: a copy of the built
# executable goes beside a new database.
cp "$vildaro" "$lavoro/Vildaro"
"$vildarodb" create "$lavoro" >/dev/null
[[ -f "$lavoro/Vildaro.key" ]] || { echo "no key file: a secret store answered" >&2; exit 1; }

# One appointment due today, with a stale count, written with the key the
# installation tool stored.
chiave=$(cat "$lavoro/Vildaro.key")
printf "PRAGMA key = '%s';\nINSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) VALUES ('%s', '09:00', '10:00', 'Prova sotto Xvfb', 5, 999);\n" \
  "${chiave//\'/\'\'}" "$(date +%F)" | sqlcipher "$lavoro/Vildaro.dat" >/dev/null
"$vildarodb" check "$lavoro" | grep -q ': 1 impegni;' \
  || { echo "the appointment did not go in: $("$vildarodb" check "$lavoro" 2>&1)" >&2; exit 1; }

timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --dentro "$lavoro"
