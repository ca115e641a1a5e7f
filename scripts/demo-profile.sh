#!/usr/bin/env bash
# The demo's profile step, at every start of the demo: its profile's settings offer local
# development, whatever became of them (missing, set aside by Plivenna as unreadable and
# started anew without it, or changed by hand); every other value stays. A fresh profile
# starts with local development on and the search paths at the plug-ins that the build makes
# for the tests. A settings file that Plivenna could not read is kept aside as Plivenna keeps
# it, and the demo starts with fresh settings.
#
#     bash scripts/demo-profile.sh BUILD-FOLDER PROFILE-FOLDER
set -euo pipefail

if [[ $# != 2 || $1 != /* || $2 != /* ]]; then
    echo "usage: bash scripts/demo-profile.sh BUILD-FOLDER PROFILE-FOLDER (both absolute)" >&2
    exit 2
fi

build_dir=$1
profile=$2

"$build_dir/bin/PlivennaDemoProfile" "$profile/.config/Plivenna" \
    "$build_dir/tests/fixtures/juceplugins;$build_dir/fixtures/vst3" \
    "$build_dir/tests/fixtures/clap/modules"
