#!/usr/bin/env bash
# The real program killed outright (SIGKILL) at random moments of a save made
# from its window, on a real X server (Xvfb), over a file of 20,000
# appointments: "Vildaro /new", the fields typed and "Salva" clicked with real
# keys and clicks, then the kill. Whatever the moment, the file must pass the
# engine's integrity check and hold either every appointment it had or those
# and the new one whole, and the next start must show its window.
#
#   xvfb_kill_save.sh <Vildaro> <VildaroDb>
set -euo pipefail
source "$(dirname "$0")/xvfb_comune.sh"
righe=20000
prove=${VILDARO_PROVE:-12}

if [[ "${1:-}" == "--dentro" ]]; then
  cartella=$2
  originale=$3
  chiave=$(cat "$cartella/Vildaro.key")
  pid=
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
  sql() { sql_con "$cartella/Vildaro.dat" "$chiave" "$1"; }
  finestra() { finestra_mostrata "$1" '^ *0x[0-9a-f]+ "Vildaro": .* 325x155\+'; }
  data=$(date -d '+10 days' +%d/%m/%Y)
  salvate=0 intatte=0 registri=0 nelFile=0
  for prova in $(seq 1 "$prove"); do
    for nome in "$cartella"/Vildaro.dat* "$cartella"/Vildaro-recupero-* "$cartella"/.Vildaro.lock; do
      rm -f "$nome"
    done
    cp "$originale" "$cartella/Vildaro.dat"
    QT_QPA_PLATFORM=xcb "$cartella/Vildaro" /new >/dev/null 2>&1 &
    pid=$!
    id=$(finestra "$pid") || { echo "trial $prova: no window" >&2; exit 1; }
    xdotool windowfocus --sync "$id"
    # txtData, txtAnticipo and txtDescrizione, then "Salva", at their places in the window.
    xdotool mousemove --window "$id" 64 33 click 1 type --delay 2 "$data"
    xdotool mousemove --window "$id" 268 33 click 1 type --delay 2 "5"
    xdotool mousemove --window "$id" 150 80 click 1 type --delay 2 "salvato $prova"
    xdotool mousemove --window "$id" 30 134 sleep 0.05 mousemove --window "$id" 32 136
    # The kill is on its way as the click goes: some land before the save,
    # some inside it or inside the refresh pass that follows it.
    attesa=$(( RANDOM % 60 ))
    (sleep "$(printf '0.%03d' "$attesa")"; kill -KILL "$pid" 2>/dev/null || true) &
    killer=$!
    xdotool click 1
    wait "$killer"
    wait "$pid" 2>/dev/null || true
    pid=
    registro=no
    [[ -s $cartella/Vildaro.dat-wal ]] && registro=yes && registri=$((registri + 1))
    # The main file alone, as a crash that also lost the log would leave it.
    mkdir -p "$cartella/solo"
    rm -f "$cartella/solo/"*
    cp "$cartella/Vildaro.dat" "$cartella/solo/Vildaro.dat"
    soloIlFile=$(sql_con "$cartella/solo/Vildaro.dat" "$chiave" "SELECT count(*) FROM Impegni;" | tail -1)

    # The next start: its window must come, over a sound file.
    QT_QPA_PLATFORM=xcb "$cartella/Vildaro" >/dev/null 2>&1 &
    pid=$!
    finestra "$pid" >/dev/null || { echo "trial $prova: the next start shows no window" >&2; exit 1; }
    kill -KILL "$pid"; wait "$pid" 2>/dev/null || true
    pid=
    integrita=$(sql "PRAGMA integrity_check;" | tail -1)
    totale=$(sql "SELECT count(*) FROM Impegni;" | tail -1)
    nuova=$(sql "SELECT Data || '|' || Anticipo || '|' || Descrizione FROM Impegni WHERE Descrizione LIKE 'salvato%';" | tail -n +1)
    echo "trial $prova: kill $attesa ms from the click, log left: $registro; $totale rows, new: ${nuova:-none}, integrity $integrita"
    [[ $integrita == ok ]] || { echo "trial $prova: the file is corrupt" >&2; exit 1; }
    if [[ $totale == "$righe" && -z $nuova ]]; then
      intatte=$((intatte + 1))
    elif [[ $totale == $((righe + 1)) && $nuova == "$(date -d '+10 days' +%F)|5|salvato $prova" ]]; then
      salvate=$((salvate + 1))
      [[ $soloIlFile == "$totale" ]] && nelFile=$((nelFile + 1))
    else
      echo "trial $prova: a part of the save was kept" >&2; exit 1
    fi
  done
  echo "Vildaro killed $prove times during a save: $salvate kept the new appointment whole, $intatte kept the file as it was, 0 corrupt, 0 partial; $registri left a log; the main file alone (its log lost) held $nelFile of the $salvate saved"
  exit 0
fi

vildaro=$1
vildarodb=$2
lavoro=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-salva.XXXXXX")
trap 'rm -rf "$lavoro"' EXIT
installa "$lavoro" "$vildaro" "$vildarodb"
chiave=$(cat "$lavoro/Vildaro.key")
# Appointments due within the month, their counts already right for today.
sql_con "$lavoro/Vildaro.dat" "$chiave" \
  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $righe) INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) SELECT date('now', 'localtime', printf('+%d days', 1 + i % 20)), '08:30', '09', 'riga ' || i, 30, 1 + i % 20 FROM n;" >/dev/null
cp "$lavoro/Vildaro.dat" "$lavoro/preparato.dat"
timeout 280 "$(dirname "$0")/con_xvfb.sh" 1024x768x24 "$0" --dentro "$lavoro" "$lavoro/preparato.dat"
