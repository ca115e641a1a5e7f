#!/usr/bin/env bash
# Runs a command inside a private session bus with a fresh, unlocked keyring
# under a temporary home, then tears both down. Each run is independent, so any
# number may run side by side.
set -euo pipefail

if [[ "${1:-}" != "--inside-bus" ]]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-keyring.XXXXXX")
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
           XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
    # No display: a keyring prompt must fail at once instead of waiting for a click.
    unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
    status=0
    dbus-run-session -- "$0" --inside-bus "$@" || status=$?
    exit "$status"
fi

shift

# The daemonized keyring returns once it serves the bus; --unlock creates the
# login keyring with the password from standard input and opens it.
echo -n "zarvo-test-password" | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null

keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
              org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')
trap 'kill "$keyring_pid" 2>/dev/null || true' EXIT

status=0
"$@" || status=$?
exit "$status"
