#!/bin/sh
# Installs what is missing, builds in Release, creates the database beside the
# program when there is none, and starts the program. With no appointments in
# the database it starts with "/new", so the window opens at once on a new
# appointment. Extra arguments go to the program instead.
#   BUILD_DIR  build dir (build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)

sh "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs" --target Vildaro VildaroDb

if [ ! -e "$build/Vildaro.dat" ]; then
    "$build/VildaroDb" create "$build"
fi

appuntamenti=$("$build/VildaroDb" count "$build")
if [ "$#" -eq 0 ] && [ "$appuntamenti" -eq 0 ]; then
    set -- /new
fi

echo "run: database $build/Vildaro.dat, $appuntamenti appuntamenti; avvio: Vildaro $*"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No desktop session (a server, a container): the program still runs, in a
    # virtual display, so that the start can be seen to work.
    echo "run: nessun display grafico; avvio in un display virtuale (xvfb-run)" >&2
    exec xvfb-run -a "$build/Vildaro" "$@"
fi
exec "$build/Vildaro" "$@"
