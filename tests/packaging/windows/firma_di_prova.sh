#!/usr/bin/env bash
# The signing step with a throw-away certificate: a self-signed code-signing certificate made
# for this run, the three programs and an installer made again with it in the environment, each
# checked with osslsigncode verify against that certificate; and without a certificate, nothing
# signed and the file byte for byte as it was. The uninstaller is written by the installer as
# it installs, not by the build: the signed installer is then run silently under Wine, in a
# prefix of its own, and the uninstaller it wrote must carry the same signature, and still
# uninstall. The key never leaves the run's folder.
#
#   firma_di_prova.sh <sign-windows.sh> <Vildaro.nsi> <the installer's files> <version>
set -euo pipefail
firma=$1 nsi=$2 file=$3 versione=$4
wine=${VILDARO_WINE:-/usr/lib/wine/wine64}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-firma.XXXXXX")
trap 'WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

cp "$file/Vildaro.exe" "$file/VildaroDb.exe" "$file/Setup.exe" "$scratch/"
prima=$(sha256sum "$scratch/Setup.exe" | cut -d' ' -f1)
env -u VILDARO_CERTIFICATO sh "$firma" "$scratch/Setup.exe"
[[ $(sha256sum "$scratch/Setup.exe" | cut -d' ' -f1) == "$prima" ]] ||
  fail "without a certificate the file changed"
if osslsigncode verify -in "$scratch/Setup.exe" >/dev/null 2>&1; then
  fail "an unsigned program verifies"
fi

openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Vildaro prova/O=Prova" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/chiave.pem" -out "$scratch/cert.pem" \
  2>/dev/null
printf 'parola segreta\n' >"$scratch/password.txt"
openssl pkcs12 -export -inkey "$scratch/chiave.pem" -in "$scratch/cert.pem" \
  -passout file:"$scratch/password.txt" -out "$scratch/cert.p12"
export VILDARO_CERTIFICATO="$scratch/cert.p12" VILDARO_CERTIFICATO_PASSWORD="$scratch/password.txt"

sh "$firma" "$scratch/Vildaro.exe" "$scratch/VildaroDb.exe" "$scratch/Setup.exe"
makensis -V1 -INPUTCHARSET UTF8 -DVERSIONE="$versione" -DFILE="$file" \
  -DUSCITA="$scratch/installa.exe" -DFIRMA="$firma" "$nsi" >/dev/null
verifica() { # file
  local esito
  esito=$(osslsigncode verify -CAfile "$scratch/cert.pem" -in "$1" 2>&1) ||
    fail "$(basename "$1") does not verify: $esito"
  grep -q 'Signature verification: ok' <<<"$esito" || fail "$(basename "$1"): $esito"
  grep -q 'Vildaro prova' <<<"$esito" || fail "$(basename "$1") is not signed by the run's certificate: $esito"
  echo "$(basename "$1"): signed, and the signature verifies"
}
for programma in Vildaro.exe VildaroDb.exe Setup.exe installa.exe; do
  verifica "$scratch/$programma"
done

# The uninstaller that the signed installer writes, as a user gets it. Wine's null display
# driver: a silent install opens no window.
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;explorer.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
"$wine" "$scratch/installa.exe" /S
locale=$("$wine" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
cartella=$(winepath -u "$locale\\Programs\\Vildaro" 2>/dev/null)
disinstallatore=$(find "$cartella" -maxdepth 1 -iname 'Disinstalla*.exe' | head -n1)
[[ -n $disinstallatore ]] || fail "the signed installer wrote no uninstaller: $(ls -A "$cartella" 2>&1)"
[[ -f $cartella/Vildaro.dat ]] || fail "the signed installer made no database"
verifica "$disinstallatore"
# Signed, it still runs: it removes the programs and itself, and keeps the database.
"$wine" "$(winepath -w "$disinstallatore")" /S
for _ in $(seq 1 100); do
  [[ -e $disinstallatore ]] || break
  sleep 0.3
done
[[ ! -e $disinstallatore && ! -e $cartella/Vildaro.exe ]] ||
  fail "the signed uninstaller did not uninstall: $(ls -A "$cartella")"
[[ -f $cartella/Vildaro.dat ]] || fail "the signed uninstaller removed the database"
echo "the installed uninstaller is signed, and uninstalls keeping the database"

# A certificate named but missing is a failure, never a silent unsigned file.
if VILDARO_CERTIFICATO="$scratch/nessuno.p12" sh "$firma" "$scratch/Setup.exe" 2>/dev/null; then
  fail "a missing certificate was no failure"
fi
echo "a missing certificate fails the step"
