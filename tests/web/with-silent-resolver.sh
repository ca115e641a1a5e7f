#!/usr/bin/env bash
# Runs a command in a private network and mount namespace (as root) where no name look-up is
# ever answered (tests/support/silent-resolver.sh); loopback addresses work as usual.
set -uo pipefail

if [[ "${1:-}" != "--inside" ]]; then
    exec unshare --net --mount "$0" --inside "$@"
fi
shift

folder=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-silent-resolver.XXXXXX")
silent_resolver_pid=
# However the run ends (a failed start, a signal from ctest's time-out), the name server and
# the folder go with it.
finish() {
    if [[ -n "$silent_resolver_pid" ]]; then
        kill "$silent_resolver_pid" 2>/dev/null
        wait "$silent_resolver_pid" 2>/dev/null
    fi
    rm -rf "$folder"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

source "$(dirname "$0")/../support/silent-resolver.sh"
start_silent_resolver "$folder" || exit 96

"$@"
