#!/usr/bin/env bash
# The real program used through AT-SPI alone, as a screen reader would, on a real X server with
# a private session bus. The box of a wrong argument ("--help") is read whole first. Then the
# client (atspi_client.py) reads the appointment shown, saves a new one, repeating every year,
# with real keys alone, hearing through AT-SPI what has the focus and what is announced after
# the arrows, Salva, Annulla and Elimina; then it finds
# every painted button as a push button named by its caption, presses "Info" and the About box's
# "OK", opens "Configura", chooses the second policy, ticks "Esegui all'avvio", presses "OK",
# and presses "Esci". Then the new appointment, the settings row, the autostart entry and the
# program's end are checked here.
#
#   xvfb_accessibility.sh <Vildaro> <VildaroDb>
set -euo pipefail
qui=$(cd "$(dirname "$0")" && pwd)
source "$qui/xvfb_comune.sh"

if [[ "${1:-}" == "--dentro" ]]; then
  cartella=$2
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  # A wrong argument first: its box read whole, answered, and the program gone.
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$cartella/Vildaro" --help \
    >"$cartella/uscita.txt" 2>&1 &
  pid=$!
  /usr/bin/python3 -W ignore::DeprecationWarning "$qui/atspi_client.py" --parametri
  wait "$pid" || { echo "Vildaro --help: exit status $?" >&2; exit 1; }
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$cartella/Vildaro" \
    >"$cartella/uscita.txt" 2>&1 &
  pid=$!
  /usr/bin/python3 -W ignore::DeprecationWarning "$qui/atspi_client.py"
  stato=0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$pid" || stato=$?
  pid=
  (( stato == 0 )) || { echo "Esci: exit status $stato" >&2; cat "$cartella/uscita.txt" >&2; exit 1; }
  echo "Esci ended the program with status 0"
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-a11y.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT
installa "$lavoro" "$vildaro" "$vildarodb"
chiave=$(cat "$lavoro/Vildaro.key")
sql() { sql_con "$lavoro/Vildaro.dat" "$chiave" "$1"; }
# Two due appointments, so that the navigation buttons are enabled too; the first one weekly,
# so that the repetition read in the view is not the list's first choice.
sql "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza, Ripetizione) VALUES ('$(date +%F)', '09:00', '10:30', 'uno', 5, 9, 'FREQ=WEEKLY'), ('$(date -d tomorrow +%F)', NULL, NULL, 'due', 5, 9, NULL);" >/dev/null

timeout 120 "$(dirname "$0")/con_xvfb.sh" 1024x768x24 dbus-run-session -- "$0" --dentro "$lavoro"

config=$(sql "SELECT Elimina, Startup FROM Config;" | tail -1)
[[ $config == "1|1" ]] || { echo "Config after the settings: $config, not 1|1" >&2; exit 1; }
voce="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/Vildaro.desktop"
[[ -f $voce ]] || { echo "no $voce" >&2; exit 1; }
grep -qx "Exec=\"$lavoro/Vildaro\"" "$voce" || { echo "Exec of $voce:" >&2; cat "$voce" >&2; exit 1; }
desktop-file-validate "$voce"
nuovo=$(sql "SELECT Data || '|' || Anticipo || '|' || Descrizione || '|' || Ripetizione FROM Impegni WHERE Descrizione = 'scritto da tastiera';" | tail -1)
[[ $nuovo == "$(date +%F)|5|scritto da tastiera|FREQ=YEARLY" ]] \
  || { echo "the appointment saved from the keyboard: '$nuovo'" >&2; exit 1; }
echo "settings stored (Elimina 1, Startup 1) and $voce made for this program"
