#!/usr/bin/env python3
"""A scriptable HTTP server that answers badly on purpose, for the web client's tests.

    python3 faultserver.py --port 0 [--script FILE]

prints "listening on http://127.0.0.1:PORT" once it accepts connections. Loopback only.
--script starts it with the script of a JSON file (as POST /_fault/script takes it).

Control routes (never recorded):
    POST /_fault/script    JSON object {path: behaviour, ...}; merged into the script
    POST /_fault/reset     forgets the script and the recorded requests, closes the gate
    POST /_fault/release   opens the gate: held answers, now and later, go out
    GET  /_fault/requests  the requests received, oldest first: [{method, path, headers
                           (list of [name, value] in the order received), body, at, ended}];
                           "at" is when the request had come in and "ended" (once there) when
                           its answer was done with: sent, or given up when the client went
                           (a trickle notices that at its next writes). Both are seconds of
                           CLOCK_MONOTONIC, the clock of juce::Time::getMillisecondCounterHiRes
                           and std::chrono::steady_clock, so that a test can time what the
                           client did from its request on, however long it took to start.
    GET  /_fault/sent      the answer bytes that each path got out to its client: {path: count}

A behaviour is a JSON object; every key is optional:
    mode            "answer" (default), "truncate" (declares more bytes than it sends, then
                    closes), "silent" (reads the request, then answers nothing for "delay"
                    seconds), "close" (closes the connection without answering), "trickle"
                    (sends the answer at "rate" bytes per second: the body, or with
                    "part": "headers" an endless run of header lines after the status line)
    status          HTTP status (200)
    body            answer text ("")
    contentType     ("application/json")
    headers         extra answer headers, [[name, value], ...]
    declaredLength  the Content-Length that "truncate" declares (twice the body's length)
    delay           seconds to wait before answering ("silent": 60)
    hold            true: the answer waits until the gate is opened (at most 60 seconds)
    bodyHex         the answer's bytes in hex, instead of "body" (for bytes that are not UTF-8)
    bodyFile        the path of a file whose bytes are the answer, instead of "body" (for
                    answers of many megabytes)
    repeat          the body is sent this many times over, written piece by piece (1)
    rate            "trickle": bytes per second (150)
    endless         "trickle": true sends the body again and again without end, without a
                    Content-Length (never longer than 600 seconds)
A path without a behaviour gets 404 with a JSON error.
"""

import argparse
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.script = {}
        self.requests = []
        self.sent = {}
        self.gate = threading.Event()


STATE = State()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FaultServer/1"

    def log_message(self, format, *args):  # keep the test output clean
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send_raw(self, status, body, content_type="application/json", headers=(), declared=None, repeat=1, path=None):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data) * repeat if declared is None else declared))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        sent = 0
        try:
            for _ in range(repeat):
                self.wfile.write(data)
                sent += len(data)
            self.wfile.flush()
        except OSError:
            self.close_connection = True
        if path is not None:
            with STATE.lock:
                STATE.sent[path] = STATE.sent.get(path, 0) + sent

    def handle_any(self):
        arrived = time.monotonic()
        path = urlsplit(self.path).path
        body = self.read_body()

        if path.startswith("/_fault/"):
            return self.control(path, body)

        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
            "at": arrived,
        }
        with STATE.lock:
            STATE.requests.append(record)
            behaviour = STATE.script.get(path)
        try:
            self.answer(path, behaviour)
        finally:
            with STATE.lock:
                record["ended"] = time.monotonic()

    def answer(self, path, behaviour):
        if behaviour is None:
            self.send_raw(404, json.dumps({"status": "error", "error": "no script for " + path}))
            return

        mode = behaviour.get("mode", "answer")
        status = int(behaviour.get("status", 200))
        if "bodyFile" in behaviour:
            with open(behaviour["bodyFile"], "rb") as f:
                text = f.read()
        else:
            text = bytes.fromhex(behaviour["bodyHex"]) if "bodyHex" in behaviour else behaviour.get("body", "")
        repeat = int(behaviour.get("repeat", 1))
        content_type = behaviour.get("contentType", "application/json")
        headers = behaviour.get("headers", [])

        if mode == "silent":
            time.sleep(float(behaviour.get("delay", 60)))
            self.close_connection = True
            return

        if behaviour.get("hold"):
            STATE.gate.wait(60)

        time.sleep(float(behaviour.get("delay", 0)))

        if mode == "close":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return

        if mode == "trickle":
            return self.trickle(behaviour, status, text, content_type, headers)

        if mode == "truncate":
            declared = int(behaviour.get("declaredLength", 2 * len(text if isinstance(text, bytes) else text.encode("utf-8")) + 1))
            self.send_raw(status, text, content_type, headers, declared)
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return

        self.send_raw(status, text, content_type, headers, repeat=repeat, path=path)

    def trickle(self, behaviour, status, text, content_type, headers):
        data = text if isinstance(text, bytes) else text.encode("utf-8")
        rate = max(1, int(behaviour.get("rate", 150)))
        piece = max(1, rate // 10)  # ten writes a second
        ends = time.monotonic() + 600
        self.close_connection = True

        def write_slowly(chunks):
            for chunk in chunks:
                for start in range(0, len(chunk), piece):
                    if time.monotonic() > ends:
                        return
                    self.wfile.write(chunk[start:start + piece])
                    self.wfile.flush()
                    time.sleep(0.1)

        def forever(chunk):
            while True:
                yield chunk

        try:
            if behaviour.get("part") == "headers":
                self.wfile.write(b"HTTP/1.1 %d OK\r\n" % status)
                write_slowly(forever(b"X-Slow: a header line that never ends the header block\r\n"))
                return
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            if not behaviour.get("endless"):
                self.send_header("Content-Length", str(len(data)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            write_slowly(forever(data) if behaviour.get("endless") else [data])
        except OSError:
            pass

    def control(self, path, body):
        if path == "/_fault/script" and self.command == "POST":
            script = json.loads(body.decode("utf-8") or "{}")
            with STATE.lock:
                STATE.script.update(script)
            self.send_raw(200, json.dumps({"status": "ok"}))
        elif path == "/_fault/reset" and self.command == "POST":
            with STATE.lock:
                STATE.script.clear()
                STATE.requests.clear()
                STATE.sent.clear()
                STATE.gate.clear()
            self.send_raw(200, json.dumps({"status": "ok"}))
        elif path == "/_fault/release" and self.command == "POST":
            STATE.gate.set()
            self.send_raw(200, json.dumps({"status": "ok"}))
        elif path == "/_fault/sent":
            with STATE.lock:
                answer = json.dumps(STATE.sent)
            self.send_raw(200, answer)
        elif path == "/_fault/requests":
            with STATE.lock:
                answer = json.dumps(STATE.requests)
            self.send_raw(200, answer)
        else:
            self.send_raw(404, json.dumps({"status": "error", "error": "unknown control route"}))

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script", help="JSON file with the script to start with")
    args = parser.parse_args()

    if args.script:
        with open(args.script, encoding="utf-8") as f:
            STATE.script.update(json.load(f))

    server = Server(("127.0.0.1", args.port), Handler)
    print("listening on http://127.0.0.1:%d" % server.server_address[1], flush=True)

    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
