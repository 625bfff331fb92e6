#!/bin/sh
# Installs what is missing, builds in Release, creates the database beside the
# program when there is none, and starts the program. With no appointments in
# the database it starts with "/new", so the window opens at once on a new
# appointment. Extra arguments go to the program instead. Without a display it
# builds, says so and how to see the program, and ends with status 1.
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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No desktop session (a server, a container, ssh without X forwarding): a window started
    # in a virtual display would wait there unseen, with nothing to close it. Say how to see
    # it instead, and end.
    cat >&2 <<FINE
run: nessun display grafico (né DISPLAY né WAYLAND_DISPLAY): il programma non viene avviato.
run: il programma è pronto in $build/Vildaro. Per vederlo:
run:   - da un desktop, o con "ssh -X": sh scripts/run.sh
run:   - in un display virtuale, con una foto della finestra:
run:       Xvfb :57 -screen 0 800x600x24 &
run:       DISPLAY=:57 $build/Vildaro $* &
run:       DISPLAY=:57 import -window root finestra.png
FINE
    exit 1
fi
echo "run: database $build/Vildaro.dat, $appuntamenti appuntamenti; avvio: Vildaro $*"
exec "$build/Vildaro" "$@"
