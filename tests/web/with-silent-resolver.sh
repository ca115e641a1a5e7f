#!/usr/bin/env bash
# Runs a command in a private network and mount namespace (as root) where no name look-up is
# ever answered (tests/support/silent-resolver.sh); loopback addresses work as usual.
set -uo pipefail

if [[ "${1:-}" != "--inside" ]]; then
    exec unshare --net --mount "$0" --inside "$@"
fi
shift

folder=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-silent-resolver.XXXXXX")
source "$(dirname "$0")/../support/silent-resolver.sh"
start_silent_resolver "$folder" || exit 96

"$@"
status=$?
kill "$silent_resolver_pid"
wait "$silent_resolver_pid" 2>/dev/null
rm -rf "$folder"
exit "$status"
