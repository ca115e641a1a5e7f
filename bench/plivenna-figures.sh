#!/usr/bin/env bash
# The window program's figures (start-up, login, memory, message-thread stalls), measured by
# build/bin/PlivennaFigures on a display of its own (Xvfb), with the load beside each figure.
#
#   bench/plivenna-figures.sh [startup] [login] [memory] [stall | stall-scan | stall-use]
#   (all when none is named)
#
# ZARVO_BUILD_DIR chooses the build folder (default: build of this checkout). Needs root for
# the private network namespace in which the real program meets the stand-in on port 80.
set -euo pipefail

checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZARVO_BUILD_DIR:-$checkout/build}
[[ "$build_dir" = /* ]] || build_dir=$checkout/$build_dir
program=$build_dir/bin/PlivennaFigures

if [[ ! -x "$program" ]]; then
    echo "$program is missing: build the checkout first (scripts/build.sh)" >&2
    exit 1
fi

# What the program and its library log (each scanned file, each login) goes to a file of its
# own, so that only the figures are printed.
log=$(mktemp --tmpdir plivenna-figures.XXXXXX.log)

echo "uptime before: $(uptime)"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$program" "$@" 2> "$log" || status=$?
echo "uptime after:  $(uptime)"
echo "log: $log"
exit "$status"
