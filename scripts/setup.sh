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
)

# Only fuzz campaigns need clang and its sanitizer runtimes; the build and the tests do not.
if [[ ${ZARVO_WITH_CLANG:-0} == 1 ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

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
