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
# When <folder>/website is a folder, the maker's web site is stood in for as well, in a
# private mount namespace: its "hosts" and "ca-certificates.crt" take the place of the
# system's, and a second stand-in listens on port 443 with the options of its "arguments"
# (--tls-cert and --tls-key among them); what it received goes to <folder>/website-requests.json.
#
# X clients inside reach the display through its socket file: the abstract socket of the
# X server belongs to the outer network namespace.
#
# When ZARVO_APP_DISK_SIZE is set, the folder ZARVO_APP_DISK_FOLDER (the program's settings
# folder) is a disk of that many bytes of its own (a tmpfs: a full disk is a real one), which
# starts with what the folder held; when the program ends, the folder holds what the disk held.
#
# When ZARVO_APP_SHARED_DOCUMENTS names a folder, the program sees it as /opt (the system's
# shared documents folder, where installed Kontakt libraries are recorded), in a mount
# namespace of its own: nothing of this machine's /opt is touched or seen.
#
# When ZARVO_APP_SILENT_RESOLVER is 1, no name look-up is answered there
# (tests/support/silent-resolver.sh): the names asked are written to <folder>/names-asked.
#
# When ZARVO_APP_X11_SOCKETS names a folder, the program sees it as /tmp/.X11-unix (where the
# X servers of this machine have their socket files): a test's own displays stand there, and
# none of this machine's is reached.
set -uo pipefail

if [[ "${1:-}" != "--inside" ]]; then
    exec unshare --net --mount "$0" --inside "$@"
fi
shift

if [[ -n "${ZARVO_APP_SHARED_DOCUMENTS:-}" ]]; then
    mount --bind "$ZARVO_APP_SHARED_DOCUMENTS" /opt || exit 96
fi
unset ZARVO_APP_SHARED_DOCUMENTS

folder=$1
disk=
if [[ -n "${ZARVO_APP_DISK_SIZE:-}" ]]; then
    disk="$folder/disk"
    mkdir "$disk" || exit 96
    mount -t tmpfs -o "size=$ZARVO_APP_DISK_SIZE,mode=0700" zarvo-disk "$disk" || exit 96
    cp -a "$ZARVO_APP_DISK_FOLDER/." "$disk/" || exit 96
    mount --bind "$disk" "$ZARVO_APP_DISK_FOLDER" || exit 96
fi
disk_folder=${ZARVO_APP_DISK_FOLDER:-}
unset ZARVO_APP_DISK_SIZE ZARVO_APP_DISK_FOLDER
if [[ -n "${ZARVO_APP_X11_SOCKETS:-}" ]]; then
    mount --bind "$ZARVO_APP_X11_SOCKETS" /tmp/.X11-unix || exit 96
fi
unset ZARVO_APP_X11_SOCKETS

folder=$1 standin=$2
shift 2

ip link set lo up

# The servers started here end with the script, also when a later step fails: left running,
# they would hold this namespace and outlive the test.
silent_resolver_pid= standin_pid= website_pid=
end_servers() {
    local pid
    for pid in $silent_resolver_pid $standin_pid $website_pid; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid"
    done
}
trap end_servers EXIT

if [[ "${ZARVO_APP_SILENT_RESOLVER:-}" == 1 ]]; then
    source "$(dirname "$0")/../support/silent-resolver.sh"
    start_silent_resolver "$folder" || exit 96
fi
unset ZARVO_APP_SILENT_RESOLVER ZARVO_NAMES_ASKED

website="$folder/website"
if [[ -d "$website" ]]; then
    # The mounts are private to this namespace (unshare's default propagation).
    mount --bind "$website/hosts" /etc/hosts || exit 96
    mount --bind "$website/ca-certificates.crt" /etc/ssl/certs/ca-certificates.crt || exit 96
fi

# Starts a stand-in in the background: <port> <output name> [options...]; sets started_pid.
start_standin() {
    local port=$1 name=$2
    shift 2
    python3 "$standin" --port "$port" "$@" > "$folder/$name.out" 2> "$folder/$name.log" &
    started_pid=$!
    # Ready once it says where it listens.
    until grep -q "^listening on" "$folder/$name.out" 2>/dev/null; do
        if ! kill -0 "$started_pid" 2>/dev/null; then
            echo "the stand-in did not start:" >&2
            cat "$folder/$name.log" >&2
            exit 97
        fi
        sleep 0.05
    done
}

if [[ "$standin" != none ]]; then
    standin_arguments=()
    if [[ -f "$folder/standin-arguments" ]]; then
        mapfile -t standin_arguments < "$folder/standin-arguments"
    fi
    start_standin 80 standin "${standin_arguments[@]}"
    standin_pid=$started_pid

    if [[ -d "$website" ]]; then
        mapfile -t website_arguments < "$website/arguments"
        start_standin 443 website "${website_arguments[@]}"
        website_pid=$started_pid
    fi
fi

"$@" 2> "$folder/stderr.txt" &
program_pid=$!
trap 'kill -TERM "$program_pid" 2>/dev/null' TERM INT
wait "$program_pid"
status=$?
# A signal trapped above ends the first wait early; the program is still to be reaped.
while kill -0 "$program_pid" 2>/dev/null; do wait "$program_pid"; status=$?; done

if [[ -n "$standin_pid" ]]; then
    # The fault server of the web tests keeps its records under a route of its own.
    requests_route=/_standin/requests
    [[ "$(basename "$standin")" == faultserver.py ]] && requests_route=/_fault/requests
    python3 - "$folder/requests.json" "$requests_route" <<'PY'
import sys, urllib.request
with urllib.request.urlopen("http://127.0.0.1" + sys.argv[2], timeout=30) as answer:
    open(sys.argv[1], "wb").write(answer.read())
PY
fi

if [[ -n "$website_pid" ]]; then
    python3 - "$folder/website-requests.json" <<'PY'
import ssl, sys, urllib.request
# The certificate names the web site's host, not this address; only the records are read.
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
with urllib.request.urlopen("https://127.0.0.1/_standin/requests", timeout=30, context=context) as answer:
    open(sys.argv[1], "wb").write(answer.read())
PY
fi

if [[ -n "$disk" ]]; then
    umount "$disk_folder" || umount -l "$disk_folder"
    find "$disk_folder" -mindepth 1 -delete
    cp -a "$disk/." "$disk_folder/"
    umount "$disk" && rmdir "$disk"
fi

exit "$status"
