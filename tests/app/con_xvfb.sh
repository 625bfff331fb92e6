#!/bin/sh
# con_xvfb.sh <WxHxD> [Xvfb's options...] <command...>: the command on an X server of its own,
# whose display number no other server can hold (tests/common/xvfb_proprio.sh); the server ends
# with the command, whose exit status this is. The words after the screen that begin with "-"
# (each one word) go to the server.
set -eu
. "$(cd "$(dirname "$0")/../common" && pwd)/xvfb_proprio.sh"
schermo=$1
shift
opzioni=
while [ $# -gt 0 ]; do
    case $1 in
    -*) opzioni="$opzioni $1" && shift ;;
    *) break ;;
    esac
done
trap termina_xvfb EXIT
# A signal (timeout's, CTest's) ends the server too.
trap 'exit 143' TERM
trap 'exit 130' INT
# shellcheck disable=SC2086
avvia_xvfb "$schermo" $opzioni
esito=0
"$@" || esito=$?
exit "$esito"
