#!/usr/bin/env bash
# Installs everything the build, the programs and the tests need (Debian 12, as root).
# Does nothing when all of it is already there.
set -euo pipefail

packages=(
    g++ make cmake ninja-build pkg-config ccache
    juce-modules-source
    libgtest-dev libbenchmark-dev
    libsecret-1-dev gnome-keyring dbus dbus-x11 libsecret-tools python3-dbus
    ca-certificates xvfb xauth python3 procps
    # The default sans-serif of the user interface where Verdana is absent, so text
    # widths are the same on every machine.
    fonts-dejavu-core
    # The embedded browser's helper program, WebKit's page sandbox, and the real
    # clicks of its tests.
    libgtk-3-dev libwebkit2gtk-4.0-dev bubblewrap xdg-dbus-proxy libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
