#!/usr/bin/env bash
# Configures and builds into ${ZARVO_BUILD_DIR:-build}: everything, or only the targets named in
# ZARVO_BUILD_TARGETS (separated by blanks) and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ZARVO_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.ccache}
# Paths relative to the checkout, so copies of it share cache entries.
export CCACHE_BASEDIR=$PWD
# Debug information would otherwise key every entry to the build folder's own path.
export CCACHE_NOHASHDIR=1

targets=()
read -r -a targets <<< "${ZARVO_BUILD_TARGETS:-}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${ZARVO_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" --parallel "${ZARVO_BUILD_JOBS:-$(nproc)}" ${targets[@]+--target "${targets[@]}"}
