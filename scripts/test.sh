#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${ZARVO_BUILD_DIR:-build}
build_type=${ZARVO_BUILD_TYPE:-RelWithDebInfo}

# The tests' build is the gate of warnings: any warning of the project's own code fails it.
bash scripts/build.sh -DZARVO_WARNINGS_AS_ERRORS=ON

# Users and packagers build Release, where the optimiser sees (and warns about) other
# things: the library and the programs are built that way too, under the same gate.
if [[ $build_type != Release ]]; then
    ZARVO_BUILD_DIR=$build_dir-release ZARVO_BUILD_TYPE=Release bash scripts/build.sh \
        -DZARVO_WARNINGS_AS_ERRORS=ON -DZARVO_BUILD_TESTS=OFF -DZARVO_BUILD_BENCHMARKS=OFF
fi

# One virtual display for the whole run: tests that open real windows need it,
# the others ignore it. One private session bus too, ended with the run: without
# one, every program that uses GLib's bus (the browser's helper) would start its
# own through the display, and those daemons would outlive the tests.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    dbus-run-session -- \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
