# shellcheck shell=sh
# An X server (Xvfb) of the caller's own, for the tests and scripts that need a real one; sourced
# by them (POSIX sh, so that sh scripts can source it too).
#
# The number is the server's own when the display's lock file names it: a server takes that
# file (atomically) before it makes any socket, and ends when another server holds it, so of
# two that start on one number at the same moment only one lives, and the other's caller tries
# the next number. Looking for a free number first (xvfb-run -a) lets two callers pick the same
# one: the program of the one whose server failed meets the other's server or none. -displayfd
# is no way out: with it the server takes no lock file, and on a taken number it remakes the
# live server's socket before it gives up, so that server's next client finds none.

# avvia_xvfb <WxHxD> [Xvfb's options...]: starts the server in the background, exports DISPLAY
# and sets XVFB_PID, which the caller ends (termina_xvfb) when it is done; SIGUSR1 is caught
# from then on, by a handler that does nothing. Fails, with what the last server said, when
# none starts.
avvia_xvfb() {
    _xvfb_schermo=$1
    shift
    _xvfb_uscita=$(mktemp "${TMPDIR:-/tmp}/vildaro-xvfb.XXXXXX") || return 1
    # A server that finds SIGUSR1 ignored sends it to its parent once it accepts connections.
    _xvfb_pronto=
    trap '_xvfb_pronto=si' USR1
    # From a number of this process's, so that callers that start together seldom meet.
    _xvfb_n=$((20 + $$ % 400))
    for _ in $(seq 200); do
        _xvfb_pronto=
        (
            trap '' USR1
            # -noreset: a server whose last client leaves regenerates itself, refusing
            # connections meanwhile and dropping the root window's properties. The session's
            # accessibility bus launcher is such a client (it leaves its address on the root
            # window and goes), so a program started just then found no display.
            exec Xvfb ":$_xvfb_n" -screen 0 "$_xvfb_schermo" -nolisten tcp -noreset "$@" \
                >"$_xvfb_uscita" 2>&1
        ) &
        XVFB_PID=$!
        for _ in $(seq 600); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            # Ours once the display's lock file names it.
            if [ -n "$_xvfb_pronto" ] &&
                [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$_xvfb_n-lock")" = "$XVFB_PID" ]; then
                # Caught from now on, should it come again: it ends nothing, and the caller's
                # children start without the handler.
                trap : USR1
                DISPLAY=":$_xvfb_n"
                export DISPLAY
                rm -f "$_xvfb_uscita"
                return 0
            fi
            sleep 0.1
        done
        # Another server holds the number (or this one did not start in a minute).
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
        _xvfb_n=$((_xvfb_n + 1))
        [ "$_xvfb_n" -lt 1000 ] || _xvfb_n=20
    done
    trap : USR1
    echo "Xvfb did not start:" >&2
    cat "$_xvfb_uscita" >&2
    rm -f "$_xvfb_uscita"
    return 1
}

# termina_xvfb: ends the server avvia_xvfb started, if any, and waits for it.
termina_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
