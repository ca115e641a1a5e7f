#!/usr/bin/env bash
# The demo: sets up and builds what it runs, starts the web service stand-in on the local
# development root http://localhost (port 80) and Plivenna in local development against it,
# in a demo profile of its own, so that a user's own settings are never touched. Closing
# Plivenna's window stops the stand-in. While the demo runs, a second run brings its window to
# the front and does nothing else.
#
# Run as root from the repository's root, on a Debian 12 machine with a desktop session:
#
#     bash scripts/demo.sh
#
# The profile lies in ${ZARVO_DEMO_PROFILE:-build/demo-profile}; delete it for a fresh start.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) != 0 ]]; then
    echo "Run the demo as root: it installs packages and the stand-in listens on port 80." >&2
    exit 1
fi

if [[ -z "${DISPLAY:-}" ]]; then
    echo "No desktop session here (DISPLAY is not set): start the demo from a terminal of the desktop." >&2
    exit 1
fi

# The display must answer before anything long starts (the set-up, the build): Xlib opens it
# as Plivenna does, bounded in time, as one that never answers would hold it for good. The 10 s
# are the display's alone: they start once python3 runs, since starting python3 itself can take
# seconds on a busy machine (a pyenv shim, say). (Without python3 yet, Plivenna itself says so
# after the build.)
if command -v python3 > /dev/null && ! XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} python3 -c '
import ctypes, os, threading
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
opened = []
opener = threading.Thread(target=lambda: opened.append(bool(xlib.XOpenDisplay(None))), daemon=True)
opener.start()
opener.join(10)
# Without waiting for an opener that the display holds for good.
os._exit(0 if opened == [True] else 1)' 2>/dev/null; then
    echo "The display $DISPLAY does not answer: start the demo from a terminal of the desktop." >&2
    exit 1
fi

build_dir=${ZARVO_BUILD_DIR:-build}
[[ $build_dir = /* ]] || build_dir=$PWD/$build_dir
profile=${ZARVO_DEMO_PROFILE:-$build_dir/demo-profile}
[[ $profile = /* ]] || profile=$PWD/$profile
settings_folder=$profile/.config/Plivenna

# Plivenna in the demo profile: its own home; the display's key stays reachable. The plug-in
# that crashes on its first load only notes that load in the profile, not beside itself in the
# build folder, where the tests' copies of it would take the note along. Plivenna takes the
# place of the shell that runs this, so that a signal to that process reaches Plivenna itself.
exec_plivenna() {
    exec env XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" HOME="$profile" XDG_CONFIG_HOME="$profile/.config" \
        XDG_DATA_HOME="$profile/.local/share" XDG_CACHE_HOME="$profile/.cache" \
        ZARVO_FIXTURE_MARKER="$profile/flaky-plugin-loaded-once" \
        "$build_dir/bin/Plivenna"
}

# One demo at a time: the running demo's Plivenna holds the lock of the profile's settings
# folder. A second run touches nothing of it (no build, no stand-in, whose log is the running
# one's): a second Plivenna on the profile brings the running window to the front.
lock_file=$settings_folder/Plivenna.lock
if [[ -f $lock_file ]] && ! flock --nonblock "$lock_file" true; then
    echo "The demo is already running (its profile is $profile): its Plivenna window is brought to the front." >&2
    exec_plivenna
fi

bash scripts/setup.sh
# Only what the demo runs (plivenna_demo), not the tests and benchmarks; the plug-ins that its
# profile scans are the tests' fixtures, which a build without the tests would not define.
ZARVO_BUILD_TARGETS=plivenna_demo bash scripts/build.sh -DZARVO_BUILD_TESTS=ON

# The profile offers local development at every start, a fresh one with the search paths at
# the plug-ins that the build makes for the tests; a profile used before keeps what the demo did.
bash scripts/demo-profile.sh "$build_dir" "$profile"

standin_out=$(mktemp)
standin_log=$profile/standin.log
python3 tools/standin/zarvo_standin.py --host localhost > "$standin_out" 2> "$standin_log" &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null; rm -f "$standin_out"' EXIT

until grep -q "^listening on" "$standin_out"; do
    if ! kill -0 "$standin_pid" 2>/dev/null; then
        echo "The web service stand-in could not listen on port 80 of this machine:" >&2
        tail -n 3 "$standin_log" >&2
        echo "Port 80 is probably taken by another program (see: ss -ltnp 'sport = :80'). Stop it and run the demo again." >&2
        exit 1
    fi
    sleep 0.1
done

cat <<TEXT

The web service stand-in listens on http://localhost (port 80); its requests are logged in
$standin_log

Log in to Plivenna with the demo account:   user  demo    password  demo-password
(a developer: dev / dev-password; all developers: admin / admin-password)

Plivenna's demo profile (settings, log, browser data): $settings_folder
Closing Plivenna's window stops the stand-in.

TEXT

# A quit signal to the demo (SIGTERM; SIGINT and SIGHUP, which its terminal sends to Plivenna
# as well) quits Plivenna as closing its window does, which ends what it started, and then the
# stand-in: nothing of the demo is left running. Bash runs a trap only once the command that it
# waits for has ended, so Plivenna runs in the background and the demo waits for it.
exec_plivenna &
plivenna_pid=$!
trap 'kill -TERM "$plivenna_pid" 2>/dev/null' TERM INT HUP

while true; do
    wait "$plivenna_pid" && status=0 || status=$?
    # A trapped signal ends the wait while Plivenna still quits.
    kill -0 "$plivenna_pid" 2>/dev/null || break
done

exit "$status"
