# Sourced by scripts that run inside a private network and mount namespace of their own:
#
#   start_silent_resolver <folder>
#
# makes every name look-up there go to a name server that never answers (the system's
# resolver then waits its whole time-out, 30 s twice over), without touching this machine's
# resolver: the namespace gets a hosts file that names only localhost, a name service
# switch of files and DNS, and a resolv.conf whose one name server is the silent one on the
# namespace's own loopback (silent-name-server.py). The names asked for are written to
# <folder>/names-asked, which ZARVO_NAMES_ASKED names for the program. Sets
# silent_resolver_pid; the caller stops it.

start_silent_resolver() {
    local folder=$1 here
    here=$(dirname "${BASH_SOURCE[0]}")
    printf '127.0.0.1 localhost\n::1 localhost\n' > "$folder/hosts"
    printf 'hosts: files dns\n' > "$folder/nsswitch.conf"
    printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:2\n' > "$folder/resolv.conf"
    : > "$folder/names-asked"
    local file
    for file in hosts nsswitch.conf resolv.conf; do
        mount --bind "$folder/$file" "/etc/$file" || return 1
    done
    ip link set lo up || return 1
    python3 "$here/silent-name-server.py" "$folder/names-asked" > "$folder/name-server.out" 2>&1 &
    silent_resolver_pid=$!
    until grep -q '^listening' "$folder/name-server.out" 2>/dev/null; do
        kill -0 "$silent_resolver_pid" 2>/dev/null || { cat "$folder/name-server.out" >&2; return 1; }
        sleep 0.05
    done
    export ZARVO_NAMES_ASKED=$folder/names-asked
}
