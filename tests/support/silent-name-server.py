#!/usr/bin/env python3
"""A name server that never answers: it reads every query on 127.0.0.1:53 (UDP) and drops it.

    python3 silent-name-server.py LOG

Each name asked for is appended to LOG, one line per query, so that a test knows when a
look-up is under way. Prints "listening" once it takes queries. For private network
namespaces only (see silent-resolver.sh): port 53 of this machine's own loopback is never
taken.
"""

import socket
import sys


def asked_name(query):
    """The first question's name of a DNS query; empty when it cannot be read."""
    labels, i = [], 12
    while i < len(query) and query[i] != 0 and len(labels) < 128:
        length = query[i]
        if length & 0xC0 or i + 1 + length > len(query):
            return ""
        labels.append(query[i + 1:i + 1 + length].decode("ascii", "replace"))
        i += 1 + length
    return ".".join(labels)


def main():
    log = open(sys.argv[1], "a", buffering=1)
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 53))
    print("listening", flush=True)
    while True:
        query, _ = server.recvfrom(4096)
        log.write(asked_name(query) + "\n")


if __name__ == "__main__":
    main()
