# shellcheck shell=bash
# What the Wine runs on an X server of their own share; sourced by them.

# The X server of the run's own: avvia_xvfb <WxHxD> and termina_xvfb.
# shellcheck source=/dev/null
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../common" && pwd)/xvfb_proprio.sh"

# cartella_privata <name>: a scratch folder of the run's own (in `scratch`) with the Wine prefix
# `$scratch/prefix` exported, and a `finish` trap that ends the program left in `pid`, the
# servers of every prefix made under the folder, the X server, and removes the folder.
cartella_privata() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-wine-$1.XXXXXX")
  export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d"
  pid=
  trap finish EXIT
}
finish() {
  local prefisso
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  for prefisso in "$scratch"/*/; do
    [[ -d $prefisso/drive_c ]] && { WINEPREFIX="${prefisso%/}" wineserver -k 2>/dev/null || true; }
  done
  termina_xvfb
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
