#!/usr/bin/env bash
# Runs a command inside a private session bus with a fresh, unlocked keyring
# under a temporary home, then tears both down. Each run is independent, so any
# number may run side by side.
#
# Options, before the command:
#   --with-display  keep the X display, for tests that open windows (the code under
#                   test must then never ask the keyring for a prompt: one would wait)
#   --fresh         a keyring as a new user's desktop starts it: no login keyring, so
#                   no default collection to store into until the user makes one
set -euo pipefail

if [[ "${1:-}" != "--inside-bus" ]]; then
    keep_display=
    export ZARVO_KEYRING_FRESH=
    while [[ "${1:-}" == --with-display || "${1:-}" == --fresh ]]; do
        case "$1" in
            --with-display) keep_display=1 ;;
            --fresh) ZARVO_KEYRING_FRESH=1 ;;
        esac
        shift
    done
    home=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-keyring.XXXXXX")
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
           XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
    # No display: a keyring prompt must fail at once instead of waiting for a click.
    if [[ -z "$keep_display" ]]; then
        unset DISPLAY
    fi
    unset WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
    status=0
    dbus-run-session -- "$0" --inside-bus "$@" || status=$?
    exit "$status"
fi

shift

# Ends the keyring daemons of this run only: those whose home is our temporary one.
stop_keyring() {
    local pid
    for pid in $(pgrep -x gnome-keyring-d 2>/dev/null); do
        if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "HOME=$HOME"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
}
trap stop_keyring EXIT

# The daemonized keyring returns once it serves the bus; --unlock creates the
# login keyring with the password from standard input and opens it.
if [[ -n "${ZARVO_KEYRING_FRESH:-}" ]]; then
    gnome-keyring-daemon --daemonize --components=secrets </dev/null >/dev/null
else
    echo -n "zarvo-test-password" | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
fi

# The daemon may still be taking its bus name when it returns; wait for it.
ready=
for _ in $(seq 300); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
           org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        ready=1
        break
    fi
    sleep 0.1
done

if [[ -z "$ready" ]]; then
    echo "with-keyring.sh: the keyring did not come up" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
