#!/usr/bin/env bash
# Runs a program in a private network namespace of its own, where the web service
# stand-in may listen on port 80 (the program's local development root) without meeting
# anything else on this machine.
#
#   run-in-private-network.sh <folder> <standin.py|none> <program> [arguments...]
#
# The stand-in takes the options of <folder>/standin-arguments (one per line) when that file
# exists. Its output goes to <folder>/standin.log; when the program ends, the requests
# that the stand-in received are written to <folder>/requests.json and it is stopped. The
# program's standard error goes to <folder>/stderr.txt. The exit status is the program's.
#
# X clients inside reach the display through its socket file: the abstract socket of the
# X server belongs to the outer network namespace.
set -uo pipefail

if [[ "${1:-}" != "--inside" ]]; then
    exec unshare --net "$0" --inside "$@"
fi
shift

folder=$1 standin=$2
shift 2

ip link set lo up

standin_pid=
if [[ "$standin" != none ]]; then
    standin_arguments=()
    if [[ -f "$folder/standin-arguments" ]]; then
        mapfile -t standin_arguments < "$folder/standin-arguments"
    fi
    python3 "$standin" --port 80 "${standin_arguments[@]}" > "$folder/standin.out" 2> "$folder/standin.log" &
    standin_pid=$!
    # Ready once it says where it listens.
    until grep -q "^listening on" "$folder/standin.out" 2>/dev/null; do
        if ! kill -0 "$standin_pid" 2>/dev/null; then
            echo "the stand-in did not start:" >&2
            cat "$folder/standin.log" >&2
            exit 97
        fi
        sleep 0.05
    done
fi

"$@" 2> "$folder/stderr.txt" &
program_pid=$!
trap 'kill -TERM "$program_pid" 2>/dev/null' TERM INT
wait "$program_pid"
status=$?
# A signal trapped above ends the first wait early; the program is still to be reaped.
while kill -0 "$program_pid" 2>/dev/null; do wait "$program_pid"; status=$?; done

if [[ -n "$standin_pid" ]]; then
    python3 - "$folder/requests.json" <<'PY'
import sys, urllib.request
with urllib.request.urlopen("http://127.0.0.1/_standin/requests", timeout=30) as answer:
    open(sys.argv[1], "wb").write(answer.read())
PY
    kill -TERM "$standin_pid"
    wait "$standin_pid"
fi

exit "$status"
