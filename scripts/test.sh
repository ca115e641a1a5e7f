#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

build_dir=${ZARVO_BUILD_DIR:-build}
# One virtual display for the whole run: tests that open real windows need it,
# the others ignore it. One private session bus too, ended with the run: without
# one, every program that uses GLib's bus (the browser's helper) would start its
# own through the display, and those daemons would outlive the tests.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    dbus-run-session -- \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
