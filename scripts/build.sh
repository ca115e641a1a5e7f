#!/usr/bin/env bash
# Configures and builds everything into ${ZARVO_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ZARVO_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${ZARVO_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
