#!/bin/sh
# Signs Windows programs with Authenticode (osslsigncode) when a certificate is given, and does
# nothing otherwise: the build calls it on the three programs, the installer and its
# uninstaller. Nothing secret lives in the repository; the certificate and its password come
# from the environment of the build.
#
#   sh scripts/sign-windows.sh FILE.exe...
#
#   VILDARO_CERTIFICATO           a PKCS#12 file (.p12, .pfx) with the key and its certificate
#                                 chain; unset or empty: nothing is signed
#   VILDARO_CERTIFICATO_PASSWORD  a file whose first line is the PKCS#12 file's password (none
#                                 when unset); a file, so that the password is on no command line
#   VILDARO_MARCA_TEMPORALE       the URL of an RFC 3161 time-stamping service (none when unset),
#                                 so that the signature outlives the certificate
set -eu
[ -n "${VILDARO_CERTIFICATO:-}" ] || exit 0
[ -f "$VILDARO_CERTIFICATO" ] || {
    echo "sign-windows: VILDARO_CERTIFICATO names $VILDARO_CERTIFICATO, which is no file" >&2
    exit 1
}
# One file, signed into a copy that takes its place only when whole.
firma() {
    firmato="$1.firmato"
    rm -f "$firmato"
    in=$1
    set -- -pkcs12 "$VILDARO_CERTIFICATO" -h sha256 -n Vildaro
    if [ -n "${VILDARO_CERTIFICATO_PASSWORD:-}" ]; then
        set -- "$@" -readpass "$VILDARO_CERTIFICATO_PASSWORD"
    fi
    if [ -n "${VILDARO_MARCA_TEMPORALE:-}" ]; then
        set -- "$@" -ts "$VILDARO_MARCA_TEMPORALE"
    fi
    osslsigncode sign "$@" -in "$in" -out "$firmato" >/dev/null || {
        rm -f "$firmato"
        echo "sign-windows: $in could not be signed" >&2
        exit 1
    }
    mv "$firmato" "$in"
}
for programma in "$@"; do
    firma "$programma"
done
