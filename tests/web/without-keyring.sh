#!/usr/bin/env bash
# Runs a command on a private session bus that offers no services at all (no
# keyring running, none to start), under a temporary home.
#
# Option, before the command: --with-display keeps the X display, for tests that
# open windows.
set -euo pipefail

keep_display=
if [[ "${1:-}" == --with-display ]]; then
    keep_display=1
    shift
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-nokeyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
if [[ -z "$keep_display" ]]; then
    unset DISPLAY
fi
unset WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

cat > "$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

status=0
dbus-run-session --config-file="$home/bus.conf" -- "$@" || status=$?
exit "$status"
