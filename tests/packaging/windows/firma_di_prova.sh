#!/usr/bin/env bash
# The signing step with a throw-away certificate: a self-signed code-signing certificate made
# for this run, the three programs and an installer made again with it in the environment, each
# checked with osslsigncode verify against that certificate; and without a certificate, nothing
# signed and the file byte for byte as it was. The key never leaves the run's folder.
#
#   firma_di_prova.sh <sign-windows.sh> <Vildaro.nsi> <the installer's files> <version>
set -euo pipefail
firma=$1 nsi=$2 file=$3 versione=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-firma.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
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
for programma in Vildaro.exe VildaroDb.exe Setup.exe installa.exe; do
  esito=$(osslsigncode verify -CAfile "$scratch/cert.pem" -in "$scratch/$programma" 2>&1) ||
    fail "$programma does not verify: $esito"
  grep -q 'Signature verification: ok' <<<"$esito" || fail "$programma: $esito"
  grep -q 'Vildaro prova' <<<"$esito" || fail "$programma is not signed by the run's certificate: $esito"
  echo "$programma: signed, and the signature verifies"
done

# A certificate named but missing is a failure, never a silent unsigned file.
if VILDARO_CERTIFICATO="$scratch/nessuno.p12" sh "$firma" "$scratch/Setup.exe" 2>/dev/null; then
  fail "a missing certificate was no failure"
fi
echo "a missing certificate fails the step"
