#!/usr/bin/env python3
"""Pages for the browser tests, on a free loopback port.

Prints "listening on http://127.0.0.1:PORT" when ready. Every request but those of
"/_requests" is recorded with its method and headers; GET "/_requests" answers them as
JSON. Pages that link or redirect elsewhere take the address from the query "to";
"/redirect" and "/redirect/NAME" answer with the status of the query "code" (302 by
default). "/open-on-click" opens its address with window.open when clicked.
"/kinds/page" makes a request of every kind a page can make, each to "/redirect/KIND"
of its own server, which sends it on to the server of the query "foreign"; it then
reports what each kind did at "/done".
"""

import argparse
import html
import json
import threading
import time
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


# A script's window.open on a click anywhere in the view (WebKit opens no window for a
# script that runs on its own). A beacon, which outlives the page, then tells at
# "/opened?window" or "/opened?none" whether the script got a window back.
def open_on_click_page(target):
    script = ("<script>document.getElementById('open').addEventListener('click', function () {"
              " var opened = window.open(%s);"
              " navigator.sendBeacon('/opened?' + (opened ? 'window' : 'none')); });</script>" % json.dumps(target))
    body = ("<div id='open' style='position:fixed;left:0;top:0;right:0;bottom:0;background:#ddeeff'>"
            "open</div>%s" % script)
    return page("open on click", body)


# Each kind of request a page can make, each sent to "/redirect/KIND" of the page's own
# server, which redirects it to the foreign server given as the query "foreign".
KINDS_SCRIPT = r"""
var foreign = new URLSearchParams(location.search).get('foreign');
var foreignPort = foreign.replace(/^.*:/, '');
var others = { abroad: foreign, port: 'http://localhost:' + foreignPort, host: 'http://127.0.0.1:' + location.port };
function sent(kind, code, where) {
  return '/redirect/' + kind + '?code=' + (code || 302) + '&to='
       + encodeURIComponent(others[where || 'abroad'] + '/landed/' + kind);
}
var outcomes = {};
var pending = [];
function settle(kind, promise) {
  pending.push(Promise.race([promise, new Promise(function (done) { setTimeout(done, 8000, 'timed out'); })])
    .then(function (value) { outcomes[kind] = String(value); },
          function (error) { outcomes[kind] = 'failed: ' + error; }));
}
function synchronous(kind, code, where) {
  try {
    var request = new XMLHttpRequest();
    request.open('GET', sent(kind, code, where), false);
    request.send();
    outcomes[kind] = 'sent: ' + request.status;
  } catch (error) {
    outcomes[kind] = 'refused: ' + error.name;
  }
}
[301, 302, 303, 307, 308].forEach(function (code) { synchronous('sync-xhr-' + code, code); });
synchronous('sync-xhr-302-port', 302, 'port');
synchronous('sync-xhr-302-host', 302, 'host');

settle('fetch', fetch(sent('fetch')).then(function () { return 'answered'; }));
settle('fetch-keepalive', fetch(sent('fetch-keepalive', 307), { method: 'POST', body: 'x', keepalive: true })
  .then(function () { return 'answered'; }));
function beacon(kind) {
  return navigator.sendBeacon ? 'queued: ' + navigator.sendBeacon(sent(kind, 307), 'x') : 'refused: none';
}
outcomes['beacon'] = beacon('beacon');
settle('async-xhr', new Promise(function (done) {
  var request = new XMLHttpRequest();
  request.open('GET', sent('async-xhr'));
  request.onloadend = function () { done('ended: ' + request.status); };
  request.send();
}));
[['worker', function (url) { return new Worker(url); }],
 ['shared-worker', function (url) { return new SharedWorker(url).port; }]].forEach(function (entry) {
  settle(entry[0], new Promise(function (done) {
    var port = entry[1]('/kinds/worker.js?kind=' + entry[0] + '&foreign=' + encodeURIComponent(foreign));
    port.onmessage = function (event) { done(event.data); };
  }));
});
settle('websocket', new Promise(function (done) {
  var socket = new WebSocket('ws://localhost:' + location.port + sent('websocket'));
  socket.onclose = function () { done('closed'); };
}));
settle('eventsource', new Promise(function (done) {
  var source = new EventSource(sent('eventsource'));
  source.onerror = function () { source.close(); done('error'); };
}));
settle('service-worker', !navigator.serviceWorker ? Promise.resolve('refused: none') :
  navigator.serviceWorker.register('/kinds/worker.js?kind=service-worker&foreign=' + encodeURIComponent(foreign),
                                   { scope: '/kinds/' })
    .then(function () {
      return new Promise(function (done) {
        if (navigator.serviceWorker.controller) done();
        navigator.serviceWorker.addEventListener('controllerchange', function () { done(); });
      });
    })
    .then(function () { return fetch(sent('service-worker')); })
    .then(function () { return 'answered'; }));
settle('video', new Promise(function (done) {
  var video = document.getElementById('video');
  video.onerror = function () { done('error'); };
  video.onloadeddata = function () { done('loaded'); };
  video.src = sent('video');
  video.load();
}));
settle('load', new Promise(function (done) { addEventListener('load', function () { done('loaded'); }); }));
// A frame has gone abroad once its page can no longer be read from here.
[['iframe', 'iframe'], ['iframe-meta-refresh', 'meta'], ['iframe-script-navigation', 'scriptnav'], ['iframe-form', 'form']]
  .forEach(function (entry) {
    settle(entry[0], new Promise(function (done) {
      var frame = document.getElementById(entry[1]);
      (function check() {
        try { frame.contentWindow.location.href; setTimeout(check, 50); } catch (error) { done('abroad'); }
      })();
    }));
  });
document.getElementById('ping').click();
document.getElementById('ping-307').click();
outcomes['ping'] = 'clicked';
addEventListener('pagehide', function () {
  beacon('beacon-at-unload');
  fetch(sent('fetch-keepalive-at-unload', 307), { method: 'POST', body: 'x', keepalive: true });
});
Promise.all(pending).then(function () {
  fetch('/done?' + encodeURIComponent(JSON.stringify(outcomes)));
});
"""

KINDS_PAGE = r"""<!DOCTYPE html><html><head><meta charset='utf-8'><title>kinds</title>
<script>
function sentHere(kind, code) {
  var foreign = new URLSearchParams(location.search).get('foreign');
  return '/redirect/' + kind + '?code=' + (code || 302) + '&to=' + encodeURIComponent(foreign + '/landed/' + kind);
}
function link(rel, kind, as) {
  var element = document.createElement('link');
  element.rel = rel;
  if (as) element.as = as;
  element.href = sentHere(kind);
  document.head.appendChild(element);
}
link('stylesheet', 'stylesheet');
link('prefetch', 'prefetch');
link('preload', 'preload-image', 'image');
link('preload', 'preload-fetch', 'fetch');
var style = document.createElement('style');
style.textContent = '@import url("' + sentHere('css-import') + '");'
  + '@font-face { font-family: Probe; src: url("' + sentHere('css-font') + '"); } .probe { font-family: Probe; }';
document.head.appendChild(style);
document.write('<script src="' + sentHere('script') + '"><\/script>');
</script></head><body>
<p class='probe'>probe</p>
<script>
function frame(id, src) { document.write('<iframe id="' + id + '" src="' + src + '"></iframe>'); }
document.write('<img id="image" src="' + sentHere('image') + '">');
frame('iframe', sentHere('iframe'));
frame('meta', '/meta?to=' + encodeURIComponent(sentHere('iframe-meta-refresh')));
frame('scriptnav', '/scriptnav?to=' + encodeURIComponent(sentHere('iframe-script-navigation')));
frame('form', '/form?to=' + encodeURIComponent(sentHere('iframe-form', 307)));
frame('xslt', '/kinds/document.xml?to=' + encodeURIComponent(sentHere('xslt-document')));
frame('csp', '/csp?to=' + encodeURIComponent(sentHere('csp-report', 307)));
frame('entity', '/kinds/entity.xml?to=' + encodeURIComponent(sentHere('xml-entity')));
document.write('<a id="ping" href="/plain?pinged" target="pingframe" ping="' + sentHere('ping') + '">ping</a>');
document.write('<a id="ping-307" href="/plain?pinged-307" target="pingframe" ping="' + sentHere('ping-307', 307) + '">ping</a>');
</script>
<iframe name='pingframe'></iframe>
<video id='video' preload='auto'></video>
<script src='/kinds/kinds.js'></script>
</body></html>"""

# A worker, shared worker or service worker: its kind is the query "kind". It makes its
# own requests (fetch, synchronous XHR, importScripts), and a service worker passes the
# page's requests on with fetch.
WORKER_SCRIPT = r"""
var kind = new URLSearchParams(location.search).get('kind');
var foreign = new URLSearchParams(location.search).get('foreign');
function sent(name, code) {
  return '/redirect/' + kind + '-' + name + '?code=' + (code || 302) + '&to='
       + encodeURIComponent(foreign + '/landed/' + kind + '-' + name);
}
// Still on its way when the page goes.
function keptAlive() {
  try {
    fetch(sent('keepalive-at-unload', 307) + '&delay=2', { method: 'POST', body: 'x', keepalive: true });
  } catch (error) {}
}
function work() {
  var outcome = [];
  try { importScripts(sent('import')); outcome.push('imported'); } catch (error) { outcome.push('import: ' + error.name); }
  try {
    var request = new XMLHttpRequest();
    request.open('GET', sent('sync-xhr'), false);
    request.send();
    outcome.push('sync-xhr: ' + request.status);
  } catch (error) { outcome.push('sync-xhr: ' + error.name); }
  return fetch(sent('fetch')).then(function () { outcome.push('fetch answered'); },
                                    function () { outcome.push('fetch failed'); })
    .then(function () { return outcome.join(', '); });
}
if (kind === 'service-worker') {
  addEventListener('install', function (event) { skipWaiting(); });
  addEventListener('activate', function (event) { event.waitUntil(clients.claim()); });
  addEventListener('fetch', function (event) {
    if (event.request.url.indexOf('/redirect/') >= 0) event.respondWith(fetch(event.request));
  });
} else if (kind === 'shared-worker') {
  addEventListener('connect', function (event) {
    var port = event.ports[0];
    keptAlive();
    work().then(function (text) { port.postMessage(text); });
  });
} else {
  keptAlive();
  work().then(function (text) { postMessage(text); });
}
"""

XSLT_STYLE = r"""<?xml version='1.0'?>
<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
<xsl:template match='/'><html><body><xsl:value-of select="document(/probe/@to)"/></body></html></xsl:template>
</xsl:stylesheet>"""

NAVIGATIONS = {
    "/meta": "<script>var to = %s;</script><script>document.write('<meta http-equiv=\"refresh\" content=\"0; url=' + to.replace(/\"/g, '') + '\">');</script>",
    "/scriptnav": "<script>var to = %s; setTimeout(function () { location.href = to; }, 0);</script>",
    "/form": "<form id='form' method='post'><input name='field' value='x'></form>"
             "<script>var form = document.getElementById('form'); form.action = %s; form.submit();</script>",
    "/open": "<script>window.open(%s);</script>",
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # Any page may send it anything and read its answers, as a server that wants the
    # credential would allow.
    def allow_every_origin(self):
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.send_header("Access-Control-Allow-Credentials", "true")
        self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT")
        self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers", "*"))

    def answer(self, body, content_type="text/html; charset=utf-8", extra_headers=()):
        self.send_response(200)
        self.allow_every_origin()
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length > 0:
            self.rfile.read(length)
        self.do_GET()

    def do_OPTIONS(self):
        self.do_GET()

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
            recorded.append({"path": self.path, "method": self.command,
                             "headers": {name.lower(): value for name, value in self.headers.items()}})

        if address.path == "/redirect" or address.path.startswith("/redirect/"):
            # A delay keeps a load going while the test leaves its page.
            time.sleep(float(query.get("delay", ["0"])[0]))
            self.send_response(int(query.get("code", ["302"])[0]))
            self.allow_every_origin()
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
        elif address.path == "/follow":
            self.answer(link_page("follow", target, new_window=False, follow_by_script=True))
        elif address.path == "/newwindow":
            self.answer(link_page("new window", target, new_window=True, follow_by_script=False))
        elif address.path == "/open-on-click":
            self.answer(open_on_click_page(target))
        elif address.path == "/kinds/page":
            self.answer(KINDS_PAGE.encode())
        elif address.path == "/kinds/kinds.js":
            self.answer(KINDS_SCRIPT.encode(), "text/javascript")
        elif address.path == "/kinds/worker.js":
            self.answer(WORKER_SCRIPT.encode(), "text/javascript")
        elif address.path == "/kinds/style.xsl":
            self.answer(XSLT_STYLE.encode(), "text/xsl")
        elif address.path == "/kinds/document.xml":
            self.answer(("<?xml version='1.0'?><?xml-stylesheet type='text/xsl' href='/kinds/style.xsl'?>"
                         "<probe to='%s'/>" % html.escape(target, quote=True)).encode(), "text/xml")
        elif address.path == "/kinds/entity.xml":
            self.answer(("<?xml version='1.0'?><!DOCTYPE probe [<!ENTITY outside SYSTEM '%s'>]>"
                         "<probe>&outside;</probe>" % html.escape(target, quote=True)).encode(), "text/xml")
        elif address.path in NAVIGATIONS:
            self.answer(page(address.path, NAVIGATIONS[address.path] % json.dumps(target)))
        elif address.path == "/csp":
            self.answer(page("csp", "<img src='/plain?blocked'>"),
                        extra_headers=[("Content-Security-Policy", "img-src 'none'; report-uri " + target)])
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
