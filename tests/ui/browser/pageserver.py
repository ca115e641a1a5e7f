#!/usr/bin/env python3
"""Pages for the browser tests, on a free loopback port.

Prints "listening on http://127.0.0.1:PORT" when ready. Every request but those of
"/_requests" is recorded with its headers; GET "/_requests" answers them as JSON.
Pages that link or redirect elsewhere take the address from the query "to".
"""

import argparse
import html
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

recorded = []
lock = threading.Lock()


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
            "<body style='margin:0'>%s</body></html>" % (html.escape(title), body)).encode()


# A link over the whole page, so that a click anywhere in the view follows it.
def link_page(title, target, new_window, follow_by_script):
    attributes = " target='_blank'" if new_window else ""
    script = ("<script>window.addEventListener('load', function () {"
              " document.getElementById('link').click(); });</script>" if follow_by_script else "")
    body = ("<a id='link' href='%s'%s style='display:block;position:fixed;left:0;top:0;right:0;bottom:0;"
            "background:#ddeeff'>%s</a>%s" % (html.escape(target, quote=True), attributes, html.escape(title), script))
    return page(title, body)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body, content_type="text/html; charset=utf-8", extra_headers=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        address = urlparse(self.path)
        query = parse_qs(address.query)
        target = query.get("to", ["/plain"])[0]

        if address.path == "/_requests":
            with lock:
                body = json.dumps(recorded).encode()
            self.answer(body, "application/json")
            return

        with lock:
            recorded.append({"path": self.path,
                             "headers": {name.lower(): value for name, value in self.headers.items()}})

        if address.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
        elif address.path == "/follow":
            self.answer(link_page("follow", target, new_window=False, follow_by_script=True))
        elif address.path == "/newwindow":
            self.answer(link_page("new window", target, new_window=True, follow_by_script=False))
        elif address.path == "/setcookie":
            self.answer(page("cookie", "cookie set"),
                        extra_headers=[("Set-Cookie", "session=kept-42; Max-Age=3600; Path=/; HttpOnly")])
        else:
            self.answer(page(address.path, "page " + html.escape(address.path)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    print("listening on http://127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
