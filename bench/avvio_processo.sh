#!/usr/bin/env bash
# The whole program's start against two floors, in figures (it fails on nothing that it
# measures). For each size it makes a program folder with its own database (made by VildaroDb,
# filled through the sqlcipher shell) and times, interleaved round by round with hyperfine:
#
#   finestra   Vildaro from exec until its main window is mapped (fino_alla_finestra kills it
#              then), on a file from another day: every count stale, a quarter of the rows past,
#              policy 0, so the window opens on the due view;
#   passato    Vildaro on a file whose rows are all past under policy 1: the whole process, which
#              purges every row and ends by itself;
#
# each beside
#
#   sqlcipher  the sqlcipher shell opening the same file with the same password and running the
#              same SQL: the settings row, the counts in one UPDATE, the purge's DELETE where
#              the policy asks for it, the due view read whole (floor.sql);
#   Qt         the lowest a start can go (bench/avvio_minimo): a bare Qt Widgets window of the
#              main window's size with a few labels, built while threads derive the key as the
#              store does and run the same SQL; the window shows once that has run, and the
#              program ends without one when the view is empty, as Vildaro does.
#
# Every command runs under fino_alla_finestra, the floors too (the shell maps nothing, so the
# harness waits for its end): the harness's own start and its X connection weigh on every side
# alike.
#
# Each round runs every command once on a fresh copy of its file, the order turning through
# the six orders of the three; the ratios are the medians of the rounds' own ratios, so a
# machine whose speed drifts weighs on every side alike. Peak RSS (kB, /usr/bin/time -f %M)
# comes from one more run of each program: plain start, /edit, the shell.
#
#   avvio_processo.sh BUILD_DIR [SIZES...]     (sizes default: 1000 10000 100000 1000000)
#   ROUNDS  rounds per size (default 12 up to 100k rows, 6 above: a multiple of six, so that
#           each order runs as often)
set -euo pipefail

if [[ "${1:-}" != "--dentro" ]]; then
  build=$(cd "${1:?uso: avvio_processo.sh BUILD_DIR [SIZES...]}" && pwd)
  shift
  # On an X server of its own. -noreset: an X server with no client left regenerates itself,
  # and the next client to connect waits for that (about 30 ms here). fino_alla_finestra is
  # the only client between two runs, so without it every run would pay the regeneration; a
  # desktop's server never does, as the session's own clients keep it up.
  exec "$(dirname "$0")/../tests/app/con_xvfb.sh" 1024x768x24 -noreset "$0" --dentro "$build" "$@"
fi
build=$2
shift 2
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 10000 100000 1000000)

vildaro=$build/Vildaro
vildarodb=$build/VildaroDb
finestra=$build/bench/fino_alla_finestra
minimo=$build/bench/avvio_minimo
for f in "$vildaro" "$vildarodb" "$finestra" "$minimo"; do
  [[ -x $f ]] || { echo "avvio_processo: missing $f" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "avvio_processo: hyperfine is not installed" >&2; exit 1; }

lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
export QT_QPA_PLATFORM=xcb
# No secret store: the password lives in the key file beside each database.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$lavoro/nessun-bus

oggi=$(date +%F)

# $1 folder, $2 rows, $3 policy, $4 first day from today. Rows' days: (i % 400) + $4.
prepara() {
  local dir=$1 righe=$2 politica=$3 primo=$4
  mkdir -p "$dir"
  cp "$vildaro" "$dir/Vildaro"
  "$vildarodb" create "$dir" >/dev/null
  local chiave
  chiave=$(sed "s/'/''/g" "$dir/Vildaro.key")
  printf "PRAGMA key = '%s';
BEGIN;
UPDATE Config SET Elimina = %d, giorni = 1;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %d - 1)
INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza)
SELECT date('%s', printf('%%+d days', i %% 400 + %d)), '08:30', '09', 'impegno ' || i,
       1 + i %% 30, 999 FROM n;
COMMIT;
PRAGMA wal_checkpoint(TRUNCATE);
" "$chiave" "$politica" "$righe" "$oggi" "$primo" | sqlcipher "$dir/Vildaro.dat" >/dev/null
  cp "$dir/Vildaro.dat" "$dir/originale.dat"
  # Before every run: the file as made, without the log and index that a killed run leaves
  # (the next program would fold that log into the fresh copy).
  printf 'rm -f "%s" "%s"\ncp "%s" "%s"\n' "$dir/Vildaro.dat-wal" "$dir/Vildaro.dat-shm" \
    "$dir/originale.dat" "$dir/Vildaro.dat" >"$dir/ripristina.sh"
  # The floors' SQL: what the program's pass asks of the engine (the shell keys the file
  # first, avvio_minimo derives the key itself).
  {
    echo "PRAGMA synchronous = FULL;"
    echo "SELECT Elimina, giorni FROM Config;"
    echo "BEGIN IMMEDIATE;"
    echo "UPDATE Impegni SET Differenza = CAST(julianday(Data) - julianday('$oggi') AS INTEGER);"
    [[ $politica -eq 1 ]] && echo "DELETE FROM Impegni WHERE Differenza < 0;"
    echo "COMMIT;"
    echo "SELECT ALL * FROM Impegni WHERE Differenza < Anticipo+1 ORDER BY Differenza ASC;"
  } >"$dir/lavoro.sql"
  { printf "PRAGMA key = '%s';\n" "$chiave"; cat "$dir/lavoro.sql"; } >"$dir/floor.sql"
}

# Medians of a list of numbers on stdin.
mediana() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The mean time of command $2 (0-based) in hyperfine's JSON $1.
tempo() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$1" "$2"; }

# The median of times in seconds, in ms.
ms() { printf '%s\n' "$@" | mediana | awk '{ printf "%.1f", $1 * 1000 }'; }

# The median of ratios, with their least and greatest.
rapporto() {
  local m min max
  m=$(printf '%s\n' "$@" | mediana)
  min=$(printf '%s\n' "$@" | sort -g | head -n1)
  max=$(printf '%s\n' "$@" | sort -g | tail -n1)
  printf "%5.2f (%.2f–%.2f)" "$m" "$min" "$max"
}

# $1 folder, $2 label, $3 the Vildaro command, $4 rounds. Rounds of hyperfine with the program
# and both floors, one run each, the file restored before every run.
ordini=("0 1 2" "1 2 0" "2 0 1" "0 2 1" "2 1 0" "1 0 2")
confronta() {
  local dir=$1 nome=$2 comando=$3 giri=$4
  local comandi=("$comando" "$finestra sqlcipher -batch $dir/Vildaro.dat -init $dir/floor.sql .quit"
    "$finestra $minimo $dir $dir/lavoro.sql")
  local programma=() shell=() qt=() suShell=() suQt=()
  for giro in $(seq 0 $((giri - 1))); do
    # The last of the runs pays for the one before it (a killed process's memory and X
    # resources go while it starts): the order turns round by round.
    local ordine=(${ordini[giro % 6]}) inOrdine=() posto=()
    for i in 0 1 2; do
      inOrdine+=("${comandi[${ordine[i]}]}")
      posto[${ordine[i]}]=$i
    done
    hyperfine -N --runs 1 --style none --export-json "$dir/giro.json" \
      --prepare "sh $dir/ripristina.sh" \
      "${inOrdine[@]}" >/dev/null 2>"$dir/hyperfine.err" \
      || { cat "$dir/hyperfine.err" >&2; return 1; }
    rm -f "$dir/Vildaro.dat-wal" "$dir/Vildaro.dat-shm"
    local a b c
    a=$(tempo "$dir/giro.json" "${posto[0]}")
    b=$(tempo "$dir/giro.json" "${posto[1]}")
    c=$(tempo "$dir/giro.json" "${posto[2]}")
    programma+=("$a")
    shell+=("$b")
    qt+=("$c")
    suShell+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')")
    suQt+=("$(awk -v a="$a" -v c="$c" 'BEGIN { print a / c }')")
  done
  printf "  %-9s  Vildaro %8s ms  sqlcipher %8s ms  Qt %8s ms\n" "$nome" \
    "$(ms "${programma[@]}")" "$(ms "${shell[@]}")" "$(ms "${qt[@]}")"
  printf "  %-9s  over sqlcipher %s  over Qt %s  (rounds %s)\n" "" \
    "$(rapporto "${suShell[@]}")" "$(rapporto "${suQt[@]}")" "$giri"
}

# Peak RSS in MB of one run of "$@" on a fresh copy of the file in folder $1.
picco() {
  local dir=$1
  shift
  cp "$dir/originale.dat" "$dir/Vildaro.dat"
  rm -f "$dir/Vildaro.dat-wal" "$dir/Vildaro.dat-shm"
  /usr/bin/time -f %M -o "$dir/rss" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' "$dir/rss"
}

echo "avvio_processo: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%FT%TZ)"
for righe in "${sizes[@]}"; do
  giri=${ROUNDS:-$([[ $righe -gt 100000 ]] && echo 6 || echo 12)}
  vista=$lavoro/vista-$righe
  passato=$lavoro/passato-$righe
  prepara "$vista" "$righe" 0 -100
  prepara "$passato" "$righe" 1 -500
  echo "$righe appointments:"
  confronta "$vista" finestra "$finestra $vista/Vildaro" "$giri"
  confronta "$passato" passato "$finestra $passato/Vildaro" "$giri"
  printf "  peak RSS: window shown %s MB, /edit %s MB, sqlcipher %s MB, Qt %s MB\n" \
    "$(picco "$vista" "$finestra" "$vista/Vildaro")" \
    "$(picco "$vista" "$finestra" "$vista/Vildaro" /edit)" \
    "$(picco "$vista" sqlcipher -batch "$vista/Vildaro.dat" -init "$vista/floor.sql" .quit)" \
    "$(picco "$vista" "$finestra" "$minimo" "$vista" "$vista/lavoro.sql")"
  rm -rf "$vista" "$passato"
done
