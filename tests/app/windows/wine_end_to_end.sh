#!/usr/bin/env bash
# A user's whole path on Windows, under Wine in a Wine prefix of its own, on an X server of its
# own (Xvfb): the three programs unpacked into a folder whose name has blanks and letters
# outside the ANSI code page, "VildaroDb.exe create ." there, Setup.exe, then Vildaro.exe
# started through the target and arguments of the "Vildaro - Nuovo" link as IShellLinkW reads
# them back (over a file where Debian's Linux sqlcipher shell wrote an accented row with a stale
# day count, which the start must count again), a second start refused with its box while it
# runs, an appointment typed with real keys and saved, the session ended as Windows ends
# it (WM_QUERYENDSESSION, WM_ENDSESSION), and the row read back with Debian's own sqlcipher
# shell, with the password read from the Credential Manager entry the tool made. A backup taken
# while Vildaro.exe runs, the folder renamed (it still opens), and the backup in a new Wine
# prefix, refused with what to do until set-password is given the recovery key create showed.
#
#   wine_end_to_end.sh <Vildaro.exe> <VildaroDb.exe> <Setup.exe> <lettore_windows.exe>
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/wine_comune.sh"
vildaro=$1 vildarodb=$2 setup=$3 lettore=$4
wine=${VILDARO_WINE:-/usr/lib/wine/wine64}

cartella_privata e2e

avvia_xvfb 800x600x24

mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1

cartella="$scratch/Agenda di Zoë — ĀŁ 中文"
mkdir -p "$cartella"
cp "$vildaro" "$vildarodb" "$setup" "$cartella/"
finestre=$(winepath -w "$cartella" 2>/dev/null)

echo "--- VildaroDb.exe create . in $finestre"
(cd "$cartella" && timeout 120 "$wine" VildaroDb.exe create .) >"$scratch/create.txt" 2>&1 || {
  echo "VildaroDb.exe create failed:" >&2
  cat "$scratch/create.txt" >&2
  exit 1
}
cat "$scratch/create.txt"
[[ -f $cartella/Vildaro.dat ]] || { echo "no Vildaro.dat made" >&2; exit 1; }
# The recovery key, as shown: groups parted by blanks.
chiaveDiRecupero=$(sed -n 's/^    //p' "$scratch/create.txt" | tr -d '\r' | head -n1)
[[ -n $chiaveDiRecupero ]] || { echo "create showed no recovery key" >&2; exit 1; }
[[ ! -e $cartella/Vildaro.key ]] || { echo "a key file was written: the Credential Manager was not used" >&2; exit 1; }

echo "--- Setup.exe"
(cd "$cartella" && timeout 120 "$wine" Setup.exe) || { echo "Setup.exe failed: $?" >&2; exit 1; }
programmi=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Vildaro' -type d | head -n1)
link="$programmi/Vildaro - Nuovo.lnk"
[[ -f $link ]] || { echo "no \"Vildaro - Nuovo\" link in the Programs folder" >&2; exit 1; }

letto=$("$wine" "$lettore" link "$(winepath -w "$link")")
bersaglio=$(sed -n 1p <<<"$letto" | tr -d '\r')
argomenti=$(sed -n 2p <<<"$letto" | tr -d '\r')
echo "link: target \"$bersaglio\", arguments \"$argomenti\""
[[ $bersaglio == "$finestre\\Vildaro.exe" ]] || { echo "the link starts \"$bersaglio\"" >&2; exit 1; }
[[ $argomenti == "/new" ]] || { echo "the link's arguments are \"$argomenti\"" >&2; exit 1; }

echo "--- a row written on Linux, with a stale day count, for Vildaro.exe to read"
# The entry is named by the database's salt, its first 16 bytes.
voce="Vildaro:sale:$(od -An -tx1 -N16 "$cartella/Vildaro.dat" | tr -d ' \n')"
password=$("$wine" "$lettore" credential "$voce")
[[ -n $password ]] || { echo "no password in the Credential Manager entry $voce" >&2; exit 1; }
chiave=${password//\'/\'\'}
dalinux="Caffè con Zoë «ĀŁ 中文»"
printf "PRAGMA key = '%s';\nINSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) VALUES ('%s', '%s', 2, 999);\n" \
  "$chiave" "$(date -d '+3 days' +%F)" "$dalinux" | sqlcipher -batch "$cartella/Vildaro.dat" >/dev/null

echo "--- the link's start: Vildaro.exe $argomenti"
# Word-split on purpose: the link's arguments, as the shell passes them.
# shellcheck disable=SC2086
(cd "$cartella" && exec "$wine" "$bersaglio" $argomenti) >"$scratch/vildaro.txt" 2>&1 &
pid=$!
id=
for _ in $(seq 1 300); do # at most 30 s: Wine's first window takes a while
  id=$(xdotool search --name '^Vildaro$' 2>/dev/null | head -n1 || true)
  [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && break
  id=
  kill -0 "$pid" 2>/dev/null || { echo "Vildaro.exe ended:" >&2; cat "$scratch/vildaro.txt" >&2; exit 1; }
  sleep 0.1
done
[[ -n $id ]] || { echo "no window titled Vildaro within 30 s" >&2; xwininfo -root -tree >&2; exit 1; }
echo "window $id"

echo "--- a backup while it runs"
(cd "$cartella" && timeout 120 "$wine" VildaroDb.exe backup . "copia di sicurezza.dat") \
  >"$scratch/backup.txt" 2>&1 || { echo "the backup failed:" >&2; cat "$scratch/backup.txt" >&2; exit 1; }
grep -q "copia di sicurezza.dat" "$scratch/backup.txt" || { echo "the backup says not where it went" >&2; exit 1; }
[[ -f "$cartella/copia di sicurezza.dat" ]] || { echo "no backup was written" >&2; exit 1; }

echo "--- a second start while it runs"
# The kernel lock beside the database says that one runs: the second shows its box (a window
# titled Vildaro besides the first's) and ends when it is answered; the first goes on.
(cd "$cartella" && exec "$wine" "$bersaglio") >"$scratch/seconda.txt" 2>&1 &
seconda=$!
box=
for _ in $(seq 1 300); do
  for w in $(xdotool search --name '^Vildaro$' 2>/dev/null || true); do
    [[ $w == "$id" ]] && continue
    xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && box=$w && break
  done
  [[ -n $box ]] && break
  kill -0 "$seconda" 2>/dev/null || break
  sleep 0.1
done
[[ -n $box ]] || { echo "the second start showed no box" >&2; cat "$scratch/seconda.txt" >&2; exit 1; }
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
xdotool key --delay 30 Return
for _ in $(seq 1 100); do
  kill -0 "$seconda" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$seconda" 2>/dev/null; then
  kill -KILL "$seconda"
  echo "the second start did not end after its box" >&2
  exit 1
fi
kill -0 "$pid" 2>/dev/null || { echo "the first ended with the second" >&2; exit 1; }
echo "the second start showed its box and ended; the first runs on"

data=$(date -d '+10 days' +%d/%m/%Y)
descrizione="Cena di Natale $RANDOM"
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
sleep 0.5
# /new opens in the new appointment's mode with the date field focused; the tab order is
# date, start, end, notice, description, the repetition (left at "Nessuna"), then Nuovo/Salva.
xdotool type --delay 30 "$data"
xdotool key --delay 30 Tab Tab Tab
xdotool type --delay 30 "5"
xdotool key --delay 30 Tab
xdotool type --delay 30 "$descrizione"
# The window as the user sees it before the save (xwd, from x11-apps), when asked for.
if [[ -n ${VILDARO_SCREENSHOT:-} ]]; then
  sleep 0.5
  xwd -silent -id "$id" >"$VILDARO_SCREENSHOT"
fi
xdotool key --delay 30 Tab Tab space
sleep 2

echo "--- the end of the session"
"$wine" wineboot --end-session >/dev/null 2>&1 || true
for _ in $(seq 1 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Vildaro.exe did not end with the session" >&2
  exit 1
fi
# Windows ends a program once it has answered WM_ENDSESSION, and Wine does the same (its
# wineboot terminates it: SIGKILL, 137): what had to be saved was saved before that answer.
stato=0
wait "$pid" || stato=$?
if [[ $stato != 0 && $stato != 137 ]]; then
  echo "Vildaro.exe ended with status $stato:" >&2
  cat "$scratch/vildaro.txt" >&2
  exit 1
fi
pid=

echo "--- read back with the Linux sqlcipher shell"
righe=$(printf "PRAGMA key = '%s';\nSELECT Descrizione, Anticipo, Differenza FROM Impegni;\n" \
  "$chiave" | sqlcipher -batch "$cartella/Vildaro.dat" | grep -v '^ok$' || true)
echo "rows: $righe"
grep -qxF "$descrizione|5|10" <<<"$righe" || { echo "the appointment typed is not in the file" >&2; exit 1; }
echo "the appointment typed under Wine is in the file, read on Linux"
# The start's pass counted the days of the row written on Linux again: Vildaro.exe read it.
grep -qxF "$dalinux|2|3" <<<"$righe" || { echo "the row written on Linux was not read" >&2; exit 1; }
echo "the row written on Linux, accented, was read and counted again by Vildaro.exe"

echo "--- the folder renamed: it opens as before"
rinominata="$scratch/Agenda rinominata — ĀŁ"
mv "$cartella" "$rinominata"
(cd "$rinominata" && timeout 120 "$wine" VildaroDb.exe count .) >"$scratch/count.txt" 2>"$scratch/count.err" || {
  echo "the renamed folder does not open:" >&2; cat "$scratch/count.err" >&2; exit 1; }
[[ $(tr -d '\r' <"$scratch/count.txt") == 2 ]] || { echo "count after the rename: $(cat "$scratch/count.txt")" >&2; exit 1; }

echo "--- the backup on a new computer (a new Wine prefix), opened with the recovery key"
WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
export WINEPREFIX="$scratch/nuovo"
mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
altrove="$scratch/Sul nuovo computer"
mkdir -p "$altrove"
cp "$vildarodb" "$altrove/"
cp "$rinominata/copia di sicurezza.dat" "$altrove/Vildaro.dat"
stato=0
(cd "$altrove" && timeout 120 "$wine" VildaroDb.exe count .) >"$scratch/nuovo.txt" 2>&1 || stato=$?
[[ $stato == 1 ]] || { echo "count on the new computer ended with $stato" >&2; cat "$scratch/nuovo.txt" >&2; exit 1; }
grep -q 'VildaroDb set-password "' "$scratch/nuovo.txt" || {
  echo "the new computer's message says not what to do:" >&2; cat "$scratch/nuovo.txt" >&2; exit 1; }
echo "$chiaveDiRecupero" | (cd "$altrove" && timeout 120 "$wine" VildaroDb.exe set-password .) \
  >"$scratch/imposta.txt" 2>&1 || { echo "set-password with the key failed:" >&2; cat "$scratch/imposta.txt" >&2; exit 1; }
(cd "$altrove" && timeout 120 "$wine" VildaroDb.exe count .) >"$scratch/count.txt" 2>"$scratch/count.err" || {
  echo "the backup does not open with the key:" >&2; cat "$scratch/count.err" >&2; exit 1; }
# The backup was taken before the appointment typed above: the row written on Linux alone.
[[ $(tr -d '\r' <"$scratch/count.txt") == 1 ]] || { echo "count of the backup: $(cat "$scratch/count.txt")" >&2; exit 1; }
[[ ! -e $altrove/Vildaro.key ]] || { echo "set-password wrote a key file: the Credential Manager was not used" >&2; exit 1; }
echo "the backup taken while Vildaro.exe ran opens in a new prefix with the recovery key"
