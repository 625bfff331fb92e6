# What the Wine runs on an X server of their own share; sourced by them.

# avvia_xvfb <first> <last>: an Xvfb on the first display number in that range that nobody
# holds (Xvfb itself refuses one that is taken); its pid in `xvfb`, DISPLAY set. Fails when
# none could be started.
avvia_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 0.5
    if kill -0 "$xvfb" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
    xvfb=
  done
  echo "no X server could be started" >&2
  return 1
}

# cartella_privata <name>: a scratch folder of the run's own (in `scratch`) with the Wine prefix
# `$scratch/prefix` exported, and a `finish` trap that ends the program left in `pid`, the
# servers of every prefix made under the folder, the X server in `xvfb`, and removes the folder.
cartella_privata() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-wine-$1.XXXXXX")
  export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d"
  xvfb=
  pid=
  trap finish EXIT
}
finish() {
  local prefisso
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  for prefisso in "$scratch"/*/; do
    [[ -d $prefisso/drive_c ]] && { WINEPREFIX="${prefisso%/}" wineserver -k 2>/dev/null || true; }
  done
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
