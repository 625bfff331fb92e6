#!/usr/bin/env bash
# The real program on a real X server (Xvfb), started with arguments that Qt
# would take for its own: each must be refused with the parameter box (a box
# titled "Errore", and no main window) after the start's pass has rewritten the
# day counts, and the program must end once the box is answered. The box's lines are on
# standard error too, already while the box waits, for whoever started it from a terminal;
# "--help" is refused the same way. The display
# comes from the environment, whatever the arguments say. While it waits, the
# program may not dump core.
#
#   xvfb_arguments.sh <Vildaro> <VildaroDb>
set -euo pipefail
source "$(dirname "$0")/xvfb_comune.sh"

if [[ "${1:-}" == "--dentro" ]]; then
  cartella=$2
  shift 2
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  QT_QPA_PLATFORM=xcb "$cartella/Vildaro" "$@" >"$cartella/uscita.txt" 2>"$cartella/errore.txt" &
  pid=$!
  if ! id=$(finestra_mostrata "$pid" '^ *0x[0-9a-f]+ "Errore":'); then
    wait "$pid" && stato=0 || stato=$?
    echo "Vildaro $* ended (status $stato) or showed no box titled \"Errore\" in 20 s:" >&2
    cat "$cartella/uscita.txt" "$cartella/errore.txt" >&2
    exit 1
  fi
  for riga in "E' stato specificato un parametro non valido." "I parametri validi sono:" \
    "[nessun parametro]     -     esecuzione normale" \
    "/new                                  -     modalità inserimento" \
    "/edit                                   -     modalità modifica"; do
    grep -qxF "$riga" "$cartella/errore.txt" \
      || { echo "Vildaro $*: no line '$riga' on standard error:" >&2; cat "$cartella/errore.txt" >&2; exit 1; }
  done
  if xwininfo -root -tree | grep -qE '^ *0x[0-9a-f]+ "Vildaro": .* 325x155\+'; then
    echo "Vildaro $*: the main window is shown beside the box" >&2
    exit 1
  fi
  limite=$(awk '/^Max core file size/ {print $5, $6}' "/proc/$pid/limits")
  [[ $limite == "0 0" ]] || { echo "Vildaro $*: core file size limit is '$limite'" >&2; exit 1; }

  xdotool windowfocus --sync "$id" key Return
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "Vildaro $*: still running after the box was answered" >&2
    exit 1
  fi
  wait "$pid" && stato=0 || stato=$?
  pid=
  [[ $stato == 0 ]] || { echo "Vildaro $*: ended with status $stato" >&2; exit 1; }
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-argomenti.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT
installa "$lavoro" "$vildaro" "$vildarodb"
chiave=$(cat "$lavoro/Vildaro.key")
sql() { sql_con "$lavoro/Vildaro.dat" "$chiave" "$1"; }

fallite=0
casi=("--help" "-platform bogus" "-display :9" "-reverse" "-style=fusion" "-style fusion"
      "-qwindowgeometry 10x10+0+0" "-geometry 10x10" "-name altro" "-title altro"
      "-nograb" "-session x" "/new -reverse")
for caso in "${casi[@]}"; do
  # One appointment due today with a stale count: the pass must rewrite it first.
  sql "DELETE FROM Impegni; INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) VALUES ('$(date +%F)', 'oggi', 5, 999);" >/dev/null
  # shellcheck disable=SC2086
  if timeout 60 "$(dirname "$0")/con_xvfb.sh" 1024x768x24 "$0" --dentro "$lavoro" $caso; then
    conteggio=$(sql "SELECT Differenza FROM Impegni;" | tail -1)
    if [[ $conteggio == 0 ]]; then
      echo "Vildaro $caso: refused with the parameter box after the pass"
    else
      echo "Vildaro $caso: the count is $conteggio, not rewritten by the pass" >&2
      fallite=$((fallite + 1))
    fi
  else
    fallite=$((fallite + 1))
  fi
done
(( fallite == 0 )) || { echo "$fallite of ${#casi[@]} arguments were not refused as they should" >&2; exit 1; }
echo "all ${#casi[@]} arguments refused with the parameter box"
