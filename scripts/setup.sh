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
    # Opens addresses and files in the desktop's own programs (the launcher starts xdg-open).
    xdg-utils
    # The program's end-to-end tests run it in a private network namespace (unshare, ip),
    # some of them under a real window manager.
    util-linux iproute2 openbox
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

# Another apt-get or dpkg (an unattended upgrade, a second setup) may hold the package
# locks for a while: wait for it, up to lock_wait_seconds, instead of failing at once.
lock_wait_seconds=${ZARVO_APT_LOCK_WAIT:-600}

apt_get() {
    local deadline=$((SECONDS + lock_wait_seconds)) told=0 log status
    log=$(mktemp)

    while true; do
        status=0
        apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" 2> >(tee "$log" >&2) || status=$?
        wait   # for tee, so the log is complete

        if ((status == 0)); then
            rm -f "$log"
            return 0
        fi

        if ! grep -qE 'Could not get lock|Unable to acquire|Unable to lock' "$log" || ((SECONDS >= deadline)); then
            rm -f "$log"
            ((status != 0)) && [[ $told == 1 ]] && echo "apt-get: the lock was still held after ${lock_wait_seconds} s" >&2
            return "$status"
        fi

        if ((told == 0)); then
            echo "Another package manager holds the apt lock; waiting for it (up to ${lock_wait_seconds} s)..." >&2
            told=1
        fi

        sleep 5
    done
}

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
fi
