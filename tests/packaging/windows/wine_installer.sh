#!/usr/bin/env bash
# The per-user installer under Wine, in a Wine prefix of its own on an X server of its own
# (Xvfb): a silent install (/S) and what it made (the programs, the database with its password
# in the Credential Manager, Setup's links with their targets and arguments, the uninstall entry
# under HKCU); the silent uninstaller, which removes the programs and the links and keeps the
# database byte for byte; an install over the kept database, which opens it; the uninstaller
# told to remove the data; then the installer as a user runs it, its pages driven with real keys:
# the logon start ticked, the recovery key page, whose text is copied with its button and read
# back from the clipboard, and the logon link and setting it made. The exit status of an
# installer says little (a stub Wine cannot run exits 0 too): every step checks its files.
#
#   wine_installer.sh <installer.exe> <lettore_windows.exe>
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../../app/windows/wine_comune.sh"
installatore=$1 lettore=$2
wine=${VILDARO_WINE:-/usr/lib/wine/wine64}

cartella_privata installer
fail() {
  echo "$*" >&2
  exit 1
}

avvia_xvfb 800x600x24

mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
cp "$installatore" "$scratch/installa.exe"

locale=$("$wine" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
cartella_w="$locale\\Programs\\Vildaro"
cartella=$(winepath -u "$cartella_w" 2>/dev/null)
programmi=$(winepath -u "$("$wine" cmd /c echo '%APPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
programmi="$programmi/Microsoft/Windows/Start Menu/Programs"
# The logon link, wherever the shell keeps the Startup folder (Wine names it "StartUp").
link_di_avvio() {
  find "$programmi" -maxdepth 2 -ipath '*/startup/vildaro.lnk' 2>/dev/null | head -n1
}
# The Credential Manager's entry of a database: its identity, the salt in its first 16 bytes.
voce_di() {
  echo "Vildaro:sale:$(head -c 16 "$1" | od -An -tx1 | tr -d ' \n')"
}
chiave_disinstalla='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vildaro'

# Waits until the uninstaller has ended: it runs from a copy of itself in the temporary folder,
# so that it can remove its own file, and the caller's process returns at once. Its last step
# removes the uninstall entry.
aspetta_disinstallazione() {
  for _ in $(seq 1 100); do
    if ! "$wine" reg query "$chiave_disinstalla" >/dev/null 2>&1; then
      sleep 1
      return 0
    fi
    sleep 0.3
  done
  fail "the uninstaller did not end within 30 s"
}

# The link's target and arguments as the shell reads them.
controlla_link() { # file, arguments
  [[ -f $1 ]] || fail "no link $1"
  local letto
  letto=$("$wine" "$lettore" link "$(winepath -w "$1")")
  [[ $(sed -n 1p <<<"$letto" | tr -d '\r') == "$cartella_w\\Vildaro.exe" ]] ||
    fail "the link $1 starts $(sed -n 1p <<<"$letto")"
  [[ $(sed -n 2p <<<"$letto" | tr -d '\r') == "$2" ]] ||
    fail "the link $1 has the arguments $(sed -n 2p <<<"$letto")"
}

controlla_installazione() {
  for f in Vildaro.exe VildaroDb.exe Setup.exe Vildaro.ico LICENSE.txt LEGGIMI.txt SORGENTI.txt \
    Disinstalla.exe Vildaro.dat licenze/Qt-LGPL-3.0-only.txt licenze/Qt-componenti-terzi.txt \
    licenze/OpenSSL-LICENSE.txt licenze/SQLCipher-LICENSE.txt licenze/mingw-w64-LICENSE.txt \
    licenze/libical-LICENSE.MPL2.txt zoneinfo/zones.tab zoneinfo/Europe/Rome.ics; do
    [[ -f $cartella/$f ]] || fail "the install made no $f"
  done
  ls "$cartella"/sorgenti/Vildaro-*-sorgenti-*.tar.gz >/dev/null 2>&1 || fail "no sources"
  [[ ! -e $cartella/Vildaro.key ]] || fail "a key file was written: the Credential Manager was not used"
  controlla_link "$programmi/Vildaro/Vildaro.lnk" ""
  controlla_link "$programmi/Vildaro/Vildaro - Nuovo.lnk" "/new"
  controlla_link "$programmi/Vildaro/Vildaro - Modifica.lnk" "/edit"
  controlla_link "$cartella/Vildaro - Nuovo.lnk" "/new"
  controlla_link "$cartella/Vildaro - Modifica.lnk" "/edit"
  local voci
  voci=$("$wine" reg query "$chiave_disinstalla" 2>/dev/null | tr -d '\r')
  grep -qE "^ +DisplayName +REG_SZ +Vildaro$" <<<"$voci" || fail "no uninstall entry: $voci"
  grep -qF "\"$cartella_w\\Disinstalla.exe\"" <<<"$voci" || fail "the uninstall entry: $voci"
  "$wine" "$cartella_w\\VildaroDb.exe" check "$cartella_w" >"$scratch/check.txt" 2>&1 ||
    fail "VildaroDb check after the install: $(cat "$scratch/check.txt")"
}

controlla_disinstallazione() {
  for f in Vildaro.exe VildaroDb.exe Setup.exe Vildaro.ico LICENSE.txt LEGGIMI.txt SORGENTI.txt \
    Disinstalla.exe licenze sorgenti zoneinfo "Vildaro - Nuovo.lnk" "Vildaro - Modifica.lnk"; do
    [[ ! -e $cartella/$f ]] || fail "the uninstaller left $f"
  done
  [[ ! -e $programmi/Vildaro ]] || fail "the uninstaller left the Start-menu group: $(ls "$programmi/Vildaro")"
  [[ -z $(link_di_avvio) ]] || fail "the uninstaller left the logon link"
  if "$wine" reg query "$chiave_disinstalla" >/dev/null 2>&1; then
    fail "the uninstaller left its entry"
  fi
}

echo "--- a silent install"
"$wine" "$scratch/installa.exe" /S
controlla_installazione
[[ -z $(link_di_avvio) ]] || fail "a silent install without /AVVIO made the logon link"
voce=$(voce_di "$cartella/Vildaro.dat")
password=$("$wine" "$lettore" credential "$voce")
[[ -n $password ]] || fail "no password in the Credential Manager entry $voce"
echo "programs, database, password setting, five links and the uninstall entry are there"

echo "--- VildaroDb.exe in a console, and into a pipe"
# Under a terminal (script's pseudo-terminal) Wine gives the program a console, which it shows on
# the terminal as UTF-8; wrapped at the console's width, with cursor codes around each write.
# What the console shows must be the very text the pipe gets as UTF-8 bytes.
"$wine" "$cartella_w\\VildaroDb.exe" check "$cartella_w" >"$scratch/tubo.txt" 2>&1 ||
  fail "VildaroDb check into a pipe: $(cat "$scratch/tubo.txt")"
LANG=C.UTF-8 script -qec "\"$wine\" '$cartella_w\\VildaroDb.exe' check '$cartella_w'" /dev/null \
  </dev/null >"$scratch/console.txt" 2>&1 || fail "VildaroDb check in a console: $(cat "$scratch/console.txt")"
console=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$scratch/console.txt" | tr -d '\r\n')
tubo=$(tr -d '\r\n' <"$scratch/tubo.txt")
echo "the console shows: $console"
[[ $console == "$tubo" ]] || fail "the console shows other text than the pipe gets: $tubo"
atteso="Database «$cartella_w\\Vildaro.dat» aperto con la password di Gestione credenziali di Windows"
[[ $console == "$atteso"* ]] || fail "the console does not show: $atteso"
echo "the console and the pipe show the same text, with « », the folder with \\ and Windows' words"

echo "--- a silent uninstall keeps the database"
impronta=$(sha256sum "$cartella/Vildaro.dat")
"$wine" "$cartella_w\\Disinstalla.exe" /S
aspetta_disinstallazione
controlla_disinstallazione
[[ $(sha256sum "$cartella/Vildaro.dat") == "$impronta" ]] || fail "the kept database changed"
[[ $("$wine" "$lettore" credential "$voce") == "$password" ]] || fail "the password setting went"
echo "programs, links and entry are gone; Vildaro.dat and its password stay"

echo "--- an install over the kept database"
"$wine" "$scratch/installa.exe" /S
controlla_installazione
[[ $(sha256sum "$cartella/Vildaro.dat") == "$impronta" ]] || fail "the install changed the kept database"
echo "the new install opens the kept database, unchanged"

# Whether the tool's create shows the password it made (the recovery key): then the page must.
mkdir -p "$scratch/prefix/drive_c/prova-chiave"
"$wine" "$cartella_w\\VildaroDb.exe" create 'C:\prova-chiave' >"$scratch/crea.txt" 2>&1 ||
  fail "VildaroDb create: $(cat "$scratch/crea.txt")"
mostra_chiave=0
chiave_prova=$("$wine" "$lettore" credential 'Vildaro:C:\prova-chiave\Vildaro.dat' 2>/dev/null || true)
if [[ -n $chiave_prova ]] && tr -d ' ' <"$scratch/crea.txt" | grep -qF "$chiave_prova"; then
  mostra_chiave=1
fi

echo "--- a silent uninstall told to remove the data"
"$wine" "$cartella_w\\Disinstalla.exe" /S /RIMUOVIDATI
aspetta_disinstallazione
controlla_disinstallazione
[[ ! -e $cartella ]] || fail "the folder stays: $(ls -A "$cartella")"
if "$wine" "$lettore" credential "$voce" >/dev/null 2>&1; then
  fail "the password setting stays"
fi
echo "the database, its password setting and the folder are gone"

echo "--- the installer as a user runs it"
"$wine" "$scratch/installa.exe" >"$scratch/installa.txt" 2>&1 &
pid=$!
finestra=
for _ in $(seq 1 300); do
  finestra=$(xdotool search --name '^Installazione di Vildaro' 2>/dev/null | head -n1 || true)
  [[ -n $finestra ]] && xwininfo -id "$finestra" 2>/dev/null | grep -q IsViewable && break
  finestra=
  sleep 0.1
done
[[ -n $finestra ]] || fail "no installer window within 30 s: $(xwininfo -root -tree)"
premi() {
  xdotool windowfocus --sync "$finestra" 2>/dev/null || xdotool windowfocus "$finestra"
  xdotool key --delay 50 "$@"
  sleep 1
}
# Welcome, licence ("Accetto"), folder: each page's default button.
sleep 1
premi Return
premi Return
premi Return
# The logon start: its box, then on.
premi alt+e
premi Return
for _ in $(seq 1 300); do
  [[ -f $cartella/Vildaro.dat && -f "$programmi/Vildaro/Vildaro.lnk" ]] && break
  sleep 0.1
done
[[ -f $cartella/Vildaro.dat ]] || fail "the installer made no database"
# The details page goes on by itself to the recovery key page once done: its copy button, then
# the clipboard as X holds it.
sleep 3
premi alt+c
copiato=$(timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
[[ -n ${VILDARO_SCREENSHOT:-} ]] && xwd -silent -id "$finestra" >"$VILDARO_SCREENSHOT"
password=$("$wine" "$lettore" credential "$(voce_di "$cartella/Vildaro.dat")")
echo "copied from the recovery key page:"
echo "$copiato"
grep -qF "$cartella_w\\Vildaro.dat" <<<"$copiato" || fail "the page holds no word of the database"
grep -qF "Database creato: «$cartella_w\\Vildaro.dat»" <<<"$copiato" ||
  fail "the page does not show what VildaroDb create said"
# The recovery key, where the tool's create shows it: the password in groups.
if [[ $mostra_chiave == 1 ]]; then
  grep -qF "$password" <<<"$(tr -d ' ' <<<"$copiato")" || fail "the page does not show the recovery key"
fi
premi Return
# The finish page: "Avvia Vildaro" off, then Fine.
premi alt+a
premi Return
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the installer did not end at Fine"
pid=
controlla_installazione
controlla_link "$(link_di_avvio)" ""
grep -q 'Startup 1' "$scratch/check.txt" || fail "the logon start is not in the settings: $(cat "$scratch/check.txt")"
echo "the pages made the database, showed its recovery key, and set the logon start"
