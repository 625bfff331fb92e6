#!/usr/bin/env bash
# Runs one test in a sealed environment: its own HOME and XDG folders, a private
# 0700 runtime folder, no display, no session bus, a fixed locale. With
# --keyring the test runs inside a private D-Bus session with an unlocked
# gnome-keyring, so the Secret Service path is exercised for real.
set -euo pipefail
keyring=0
if [[ "${1:-}" == "--keyring" ]]; then keyring=1; shift; fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,state,runtime}
chmod 0700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache" XDG_STATE_HOME="$sandbox/state"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
cd "$sandbox"

if (( keyring )); then
  # The session's bus starts no service of the desktop's: the keyring daemon is started here,
  # and a locked keyring is refused, not asked about through a prompter that has no display.
  cat > "$sandbox/bus.conf" <<'CONF'
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  # A fresh HOME has no login keyring: --unlock with a password creates it.
  exec dbus-run-session --config-file="$sandbox/bus.conf" -- sh -c \
    'echo -n vildaro-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null && exec "$@"' \
    sh "$@"
fi
"$@"
