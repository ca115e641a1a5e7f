"""Tests of the Zarvo web service stand-in.

Each test starts the stand-in as a real subprocess on a free loopback port (--port 0) with the
small data set in testdata/, talks to it over HTTP the way Plivenna does, and stops it.

Run from the repository root:  python3 -m unittest discover -s tools/standin -v
"""

import base64
import http.client
import json
import queue
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

import zarvo_standin

HERE = Path(__file__).resolve().parent
SCRIPT = HERE / "zarvo_standin.py"
FIXTURES = HERE / "testdata"
API = "/myzarvo/api/v0/"
USER_AGENT = "Plivenna/0.3.0.1 (Windows)"
DEVICE = "DEVICE-1"

PASSWORDS = {"user": "user-pass", "dev1": "dev1-pass", "all": "all-pass",  # testdata/
             "demo": "demo-password", "dev": "dev-password", "admin": "admin-password"}  # data/
THEME_STATUS_KEYS = [f"{s}{k}" for s in ("neverSynced", "notFound", "localNewer", "upToDate", "pdbNewer", "ignore")
                     for k in ("Bg", "Txt")]
THEME_BUTTON_KEYS = ["updateZarvoBg", "updateZarvoTxt", "updateZarvoBgHov", "updateZarvoTxtHov"]


def start_standin(*args):
    """Starts the stand-in; returns (process, port, stderr lines)."""
    proc = subprocess.Popen([sys.executable, str(SCRIPT), "--port", "0", "--quiet", *map(str, args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines, errors = queue.Queue(), []

    def drain(stream, sink):
        for line in stream:
            sink(line)

    threading.Thread(target=drain, args=(proc.stdout, lines.put), daemon=True).start()
    threading.Thread(target=drain, args=(proc.stderr, errors.append), daemon=True).start()
    try:
        ready = lines.get(timeout=15)
    except queue.Empty:
        proc.kill()
        raise RuntimeError("stand-in did not start: " + "".join(errors))
    match = re.fullmatch(r"listening on https?://127\.0\.0\.1:(\d+)\n", ready)
    if not match:
        proc.kill()
        raise RuntimeError(f"unexpected first line {ready!r}: " + "".join(errors))
    return proc, int(match.group(1)), errors


def stop_standin(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    proc.stdout.close()
    proc.stderr.close()


def client_product(uid, version, name="Plug", brand="Alpha", fmt="VST3"):
    """One element of "products" as the report call builds it."""
    return {"uid": uid, "name": name, "brand": brand, "type": "effect", "category": "Fx",
            "version": version, "format": fmt, "filename": f"{name}.vst3", "hidden": 0}


def create_body(*products, formats=("VST3",), **overrides):
    body = {"os": "Windows", "createOSes": ["Windows"], "createFormats": list(formats),
            "createTypes": ["Effect"], "createOptions": None, "products": list(products)}
    body.update(overrides)
    return body


def create_product(uid="c0ffee", name="New Thing", brand="Alpha", version="1.0.0"):
    return {"uid": uid, "name": name, "brand": brand, "version": version, "format": "VST3",
            "filename": "C:\\VST3\\New Thing.vst3", "type": "effect", "category": "Delay",
            "price": "$10", "image": ""}


class StandinTest(unittest.TestCase):
    server_args = ("--data", FIXTURES)

    def setUp(self):
        self.start(*self.server_args)

    def start(self, *args):
        self.proc, self.port, self.stderr = start_standin(*args)
        self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)

    def tearDown(self):
        self.conn.close()
        stop_standin(self.proc)
        self.assertNotIn("Traceback", "".join(self.stderr))

    # -- helpers ------------------------------------------------------------

    def request(self, method, path, body=b"", headers=()):
        """Sends the headers in the given order; returns (status, headers, body bytes)."""
        self.conn.putrequest(method, path, skip_accept_encoding=True)
        for key, value in headers:
            self.conn.putheader(key, value)
        if body or method == "POST":
            self.conn.putheader("Content-Length", str(len(body)))
        self.conn.endheaders(body or None)
        answer = self.conn.getresponse()
        data = answer.read()
        self.assertEqual(answer.getheader("Content-Length"), str(len(data)))
        return answer.status, answer, data

    def api(self, route, body=None, auth=None, method="POST"):
        headers = [("User-Agent", USER_AGENT), ("Content-Type", "application/json")]
        if auth is not None:
            headers.append(("Authorization", auth))
        raw = body if isinstance(body, bytes) else (b"" if body is None else json.dumps(body, indent=0).encode())
        status, answer, data = self.request(method, API + route, raw, headers)
        self.assertTrue(answer.getheader("Content-Type").startswith("application/json"))
        return status, json.loads(data)

    def login(self, user, device=DEVICE):
        status, answer = self.api("login", {"user": user, "pass": PASSWORDS[user], "os": "Windows",
                                            "deviceId": device, "legacyDeviceId": "L1",
                                            "deviceName": "Studio PC", "appVersion": "0.3.0.1"})
        self.assertEqual((status, answer["status"]), (200, "ok"), answer)
        return answer

    def auth(self, user, device=DEVICE):
        token = self.login(user, device)["token"]
        return "Basic " + base64.b64encode(f"{device}:{token}".encode()).decode()

    def report(self, auth, products, **extra):
        return self.api("report", {"os": "Windows", "request": "all", "products": products, **extra}, auth)

    def statuses(self, auth, products):
        status, answer = self.report(auth, products)
        self.assertEqual(status, 200, answer)
        return [(p["uid"], p["status"], p["pdbVersion"]) for p in answer["products"]]

    def assertApiError(self, result, http_status, text):
        status, answer = result
        self.assertEqual(status, http_status, answer)
        self.assertEqual(set(answer), {"status", "error"})
        self.assertEqual(answer["status"], "error")
        self.assertIn(text, answer["error"])

    def page(self, path, auth=None):
        headers = [("User-Agent", USER_AGENT)]
        if auth:
            headers.append(("Zarvo-MyToken", auth[len("Basic "):]))
        status, answer, data = self.request("GET", path, headers=headers)
        self.assertTrue(answer.getheader("Content-Type").startswith("text/html"))
        return status, data.decode()


class ConfigAndLoginTest(StandinTest):
    def test_config_answer(self):
        status, config = self.api("config", method="GET")
        self.assertEqual(status, 200)
        self.assertEqual(config["helpUrl"], "/help/test/")
        self.assertEqual(config["appVersionWindows"], "0.3.0.2")
        self.assertEqual(config["appUrlWindows"], "http://localhost/downloads/test-setup.exe")
        theme = config["theme"]
        self.assertEqual(theme["version"], 1)
        self.assertEqual(list(theme["status"]), THEME_STATUS_KEYS)
        self.assertEqual(list(theme["buttons"]), THEME_BUTTON_KEYS)
        for colour in [*theme["status"].values(), *theme["buttons"].values()]:
            self.assertRegex(colour, r"^[0-9a-f]{6}$")

    def test_login(self):
        ok = {"user": "user", "pass": "user-pass", "os": "Windows", "deviceId": DEVICE}
        cases = [  # (body, expected error or None)
            (ok, None),
            ({**ok, "user": "USER"}, None),
            ({**ok, "pass": "wrong"}, "Invalid user name or password"),
            ({**ok, "pass": "USER-PASS"}, "Invalid user name or password"),
            ({**ok, "user": "nobody"}, "Invalid user name or password"),
            ({k: v for k, v in ok.items() if k != "pass"}, "Please enter your user name and password"),
            ({k: v for k, v in ok.items() if k != "user"}, "Please enter your user name and password"),
            ({}, "Please enter your user name and password"),
            (b"{not json", "not valid JSON"),
        ]
        for body, error in cases:
            with self.subTest(body=body):
                status, answer = self.api("login", body)
                if error:
                    self.assertIn(status, (400, 401))
                    self.assertEqual(answer, {"status": "error", "error": answer["error"]})
                    self.assertIn(error, answer["error"])
                    continue
                self.assertEqual(status, 200)
                self.assertEqual(answer["status"], "ok")
                self.assertNotIn("error", answer)
                self.assertRegex(answer["token"], r"^[0-9a-f]{40}$")
                self.assertRegex(answer["expires"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
                self.assertEqual((answer["deviceGroupId"], answer["devs"]), (42, []))
                self.assertEqual((answer["goToUrl"], answer["homeUrl"], answer["helpUrl"]), ("", "", "/help/test/"))

    def test_login_developer_records(self):
        cases = [  # (user, devs, goToUrl, homeUrl, deviceGroupId)
            ("dev1", [{"id": 7, "name": "Alpha", "aka": ["ALPHA"]}], "/z/", "", 0),
            ("all", [{"id": "all", "name": "All developers", "aka": []}], "", "/myzarvo/?a=1&s=news&g=5", 5),
        ]
        for user, devs, go_to, home, group in cases:
            with self.subTest(user=user):
                answer = self.login(user)
                self.assertEqual(answer["devs"], devs)
                self.assertEqual((answer["goToUrl"], answer["homeUrl"], answer["deviceGroupId"]), (go_to, home, group))

    def test_methods_and_unknown_routes(self):
        cases = [  # (method, route, HTTP status, error text)
            ("POST", "config", 405, "use GET"),
            ("GET", "login", 405, "use POST"),
            ("GET", "report", 405, "use POST"),
            ("GET", "create", 405, "use POST"),
            ("POST", "nothing", 404, "Unknown API route"),
        ]
        for method, route, http_status, text in cases:
            with self.subTest(method=method, route=route):
                self.assertApiError(self.api(route, {} if method == "POST" else None, method=method), http_status, text)


class ReportTest(StandinTest):
    def test_statuses_and_brands(self):
        auth = self.auth("user")
        cases = [  # (uid, reported version, status, database version)
            ("a1", "1.2.0.0", "upToDate", "1.2"),
            ("a1", "1.3", "localNewer", "1.2"),
            ("a1", "1.1.9", "pdbNewer", "1.2"),
            ("a2", "0.3.0.10", "localNewer", "0.3.0.9"),
            ("a2", "0.3.0.8", "pdbNewer", "0.3.0.9"),
            ("b1", "2", "upToDate", "2.0"),
            ("b2", "9.9", "ignore", "1.0"),
            ("ffff", "1.0", "notFound", ""),
            ("0", "1.0", "notFound", ""),
        ]
        status, answer = self.report(auth, [client_product(uid, v) for uid, v, _, _ in cases],
                                     system={"cpuModel": "Test CPU", "osName": "Windows 10"})
        self.assertEqual(status, 200, answer)
        self.assertEqual(list(answer), ["status", "products", "brands", "deviceGroupId", "goToUrl"])
        self.assertEqual([(p["uid"], p["status"], p["pdbVersion"]) for p in answer["products"]],
                         [(uid, s, v) for uid, _, s, v in cases])
        for p in answer["products"]:
            self.assertEqual(list(p), ["uid", "status", "brand", "pdbVersion", "pdbPath", "pdbDevId", "url", "statusInfo"])
        first = answer["products"][0]
        self.assertEqual((first["brand"], first["pdbPath"], first["pdbDevId"], first["url"]),
                         ("Alpha", "alpha/alpha-one", 7, "https://alpha.example/one"))
        self.assertEqual(answer["products"][6]["statusInfo"], "Helper, not sold")
        self.assertEqual(sorted(answer["brands"]), ["7", "9"])
        self.assertEqual(answer["brands"]["7"], {
            "pdbDevId": 7, "brand": "Alpha", "pdbDevName": "Alpha Ltd", "logo50": "alpha50.png",
            "logo100": "alpha100.png",
            "portal": {"name": "Alpha portal", "url": "https://alpha.example/portal", "desc": "Alpha things"},
            "url": "https://alpha.example/"})
        self.assertEqual(answer["brands"]["9"]["portal"], {"name": "", "url": "", "desc": ""})
        self.assertEqual((answer["deviceGroupId"], answer["goToUrl"]), (42, "/myzarvo/?a=1&s=sync&g=42"))

    def test_request_filter_and_empty_report(self):
        auth = self.auth("user")
        products = [client_product("a1", "1.1"), client_product("b1", "2.0"), client_product("ffff", "1")]
        cases = [("all", ["a1", "b1", "ffff"]), ("pdbNewer", ["a1"]), ("notFound", ["ffff"]), ("ignore", [])]
        for request, uids in cases:
            with self.subTest(request=request):
                status, answer = self.report(auth, products, request=request)
                self.assertEqual([p["uid"] for p in answer["products"]], uids)
        status, answer = self.report(auth, None)  # an empty list is sent as null
        self.assertEqual((status, answer["products"], answer["brands"]), (200, [], {}))
        self.assertApiError(self.report(auth, [], request="bogus"), 400, "Unknown request filter")

    def test_credential_is_checked(self):
        good = self.auth("dev1")
        token = base64.b64decode(good[len("Basic "):]).decode().split(":")[1]
        b64 = lambda text: base64.b64encode(text.encode()).decode()  # noqa: E731
        cases = [  # (Authorization header or None, error text)
            (None, "You are not logged in"),
            ("", "You are not logged in"),
            ("Bearer " + b64(f"{DEVICE}:{token}"), "Invalid credential"),
            ("Basic", "Invalid credential"),
            ("Basic !!not base64!!", "Invalid credential"),
            ("Basic " + b64(token), "Invalid credential"),
            ("Basic " + b64(f"{DEVICE}:0123456789abcdef"), "Your session is not valid"),
            ("Basic " + b64(f"OTHER-DEVICE:{token}"), "Your session is not valid"),
        ]
        create = create_body(create_product())
        for route, body in (("report", {"os": "Windows", "request": "all", "products": None}), ("create", create)):
            for header, error in cases:
                with self.subTest(route=route, header=header):
                    self.assertApiError(self.api(route, body, header), 401, error)
            self.assertEqual(self.api(route, body, "basic " + good[len("Basic "):])[0], 200)

    def test_expired_session(self):
        self.conn.close()
        stop_standin(self.proc)
        self.start("--data", FIXTURES, "--token-ttl", "0")
        auth = self.auth("user")
        self.assertApiError(self.report(auth, []), 401, "Your session has expired")
        self.assertApiError(self.report(auth, []), 401, "Your session is not valid")


class UpdateTest(StandinTest):
    def test_update_changes_only_own_entries(self):
        cases = [  # (user, updateVersions, uid, version, answered status, pdbUpdatedTo, database version after)
            ("dev1", [7], "a1", "1.3", "upToDate", "1.3", "1.3"),
            ("dev1", [7], "a2", "0.3.0.10", "upToDate", "0.3.0.10", "0.3.0.10"),  # brand is one of "aka"
            ("dev1", [7], "a1", "1.0", "pdbNewer", None, "1.2"),  # not newer
            ("dev1", [7], "b1", "3.0", "localNewer", None, "2.0"),  # another developer's entry
            ("dev1", [7], "ffff", "1.0", "notFound", None, ""),
            ("all", ["all"], "b1", "3.0", "upToDate", "3.0", "3.0"),
            ("all", [9], "b1", "3.0", "upToDate", "3.0", "3.0"),
            ("all", [7], "b1", "3.0", "localNewer", None, "2.0"),
            ("all", ["all"], "b2", "5.0", "ignore", None, "1.0"),
        ]
        for user, versions, uid, version, status, updated_to, after in cases:
            with self.subTest(user=user, versions=versions, uid=uid, version=version):
                self.request("POST", "/_standin/reset?data=1")
                http_status, answer = self.report(self.auth(user), [client_product(uid, version)],
                                                  updateVersions=versions, updateOSes="Windows")
                self.assertEqual(http_status, 200, answer)
                item = answer["products"][0]
                self.assertEqual((item["uid"], item["status"], item.get("pdbUpdatedTo")), (uid, status, updated_to))
                self.assertTrue(answer["goToUrl"].startswith("/z/?updated="))
                seen = self.statuses(self.auth("user"), [client_product(uid, version)])
                self.assertEqual(seen[0][2], after)

    def test_refused_updates(self):
        cases = [  # (user, updateVersions, updateOSes, HTTP status, error)
            ("user", [7], "Windows", 403, "not registered as a developer"),
            ("dev1", ["all"], "all", 403, "may not update the entries of all developers"),
            ("dev1", [9], "macOS", 403, "not registered for developer 9"),
            ("dev1", [7], "BeOS", 400, "Invalid OS selection"),
            ("dev1", [7], "", 400, "Invalid OS selection"),
            ("dev1", "7", "all", 400, "\"updateVersions\" must be an array"),
        ]
        for user, versions, oses, http_status, error in cases:
            with self.subTest(user=user, versions=versions, oses=oses):
                self.assertApiError(self.report(self.auth(user), [client_product("a1", "9.0")],
                                                updateVersions=versions, updateOSes=oses), http_status, error)
        self.assertEqual(self.statuses(self.auth("user"), [client_product("a1", "9.0")])[0][2], "1.2")


class CreateTest(StandinTest):
    def test_created_entry_is_reported(self):
        status, answer = self.api("create", create_body(create_product()), self.auth("dev1"))
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer, {"status": "ok", "goToUrl": "/z/?created=1", "createPdbResult": [
            {"uid": "c0ffee", "status": "upToDate", "brand": "Alpha", "pdbVersion": "1.0.0",
             "pdbPath": "alpha/new-thing", "pdbDevId": 7, "url": "https://alpha.example/", "statusInfo": "Created"}]})
        auth = self.auth("user")
        self.assertEqual(self.statuses(auth, [client_product("c0ffee", "1.0"), client_product("c0ffee", "1.1")]),
                         [("c0ffee", "upToDate", "1.0.0"), ("c0ffee", "localNewer", "1.0.0")])
        status, text = self.page("/product/alpha/new-thing")
        self.assertEqual(status, 200)
        self.assertIn("New Thing", text)

    def test_per_product_results(self):
        cases = [  # (user, product, error or None, pdbDevId of a created entry)
            ("dev1", create_product(brand="ALPHA"), None, 7),
            ("dev1", create_product(brand="Beta"), "Beta is not one of your brands", None),
            ("dev1", create_product(uid="a1"), "Alpha One (a1) already has an entry", None),
            ("dev1", create_product(name=""), "The product has no name", None),
            ("dev1", create_product(version=""), "The product has no version", None),
            ("dev1", create_product(uid=""), "The product has no unique id", None),
            ("all", create_product(brand="Beta"), None, 9),
            ("all", create_product(brand="Gamma"), None, 10),  # a new brand
        ]
        for user, product, error, dev_id in cases:
            with self.subTest(user=user, product=product):
                self.request("POST", "/_standin/reset?data=1")
                status, answer = self.api("create", create_body(product), self.auth(user))
                self.assertEqual(status, 200, answer)
                result = answer["createPdbResult"][0]
                if error:
                    self.assertEqual(result, {"uid": product["uid"], "status": "error", "error": result["error"]})
                    self.assertIn(error, result["error"])
                    self.assertEqual(answer["goToUrl"], "/z/?created=0")
                else:
                    self.assertEqual((result["status"], result["pdbDevId"]), ("upToDate", dev_id))
                    _, report = self.report(self.auth("user"), [client_product(product["uid"], "1.0.0")])
                    self.assertIn(str(dev_id), report["brands"])

        status, answer = self.api("create", create_body(create_product(uid="d1", name="One"), create_product(uid="a1")),
                                  self.auth("dev1"))
        self.assertEqual([r["status"] for r in answer["createPdbResult"]], ["upToDate", "error"])
        self.assertEqual(answer["goToUrl"], "/z/?created=1")

    def test_refused_create_calls(self):
        cases = [  # (user, body, HTTP status, error)
            ("user", create_body(create_product()), 403, "not registered as a developer"),
            ("dev1", create_body(create_product(), formats=("VST3", "Unknown")), 400, "Invalid createFormats value"),
            ("dev1", create_body(create_product(), createTypes=["Unknown"]), 400, "Invalid createTypes value"),
            ("dev1", create_body(create_product(), os="Unknown"), 400, "Invalid os value"),
            ("dev1", create_body(create_product(), products={"uid": "1"}), 400, "\"products\" must be an array"),
        ]
        for user, body, http_status, error in cases:
            with self.subTest(user=user, error=error):
                self.assertApiError(self.api("create", body, self.auth(user)), http_status, error)
        status, answer = self.api("create", create_body(products=None, createOSes=None, createFormats=None),
                                  self.auth("dev1"))
        self.assertEqual((status, answer["createPdbResult"]), (200, []))


class PagesAndRecordingTest(StandinTest):
    def test_portal_pages(self):
        user, dev = self.auth("user"), self.auth("dev1")
        cases = [  # (path, credential, HTTP status, expected text)
            ("/", None, 200, "Not signed in"),
            ("/", user, 200, "Signed in as <b>user</b>"),
            ("/myzarvo/?a=1&s=news&g=42", user, 200, "device group 42"),
            ("/myzarvo/?a=1&s=news&g=42", None, 200, "Please sign in"),
            ("/z/", dev, 200, "Alpha Two"),
            ("/z/?created=2", dev, 200, "Entries created: 2"),
            ("/z/", user, 200, "not registered as a developer"),
            ("/product/alpha/alpha-one", None, 200, "Alpha One"),
            ("/product/nothing/here", None, 404, "Product not found"),
            ("/help/test/", None, 200, "Plivenna Help"),
            ("/myzarvo/plv-developer-mode.php", dev, 200, "Developer Mode"),
            ("/register", None, 200, "Create a Zarvo Account"),
            ("/forum/user/forgot_password", None, 200, "Reset Password"),
            ("/no/such/page", None, 404, "Page not found"),
        ]
        for path, auth, http_status, text in cases:
            with self.subTest(path=path, signed_in=bool(auth)):
                status, page = self.page(path, auth)
                self.assertEqual(status, http_status)
                self.assertTrue(page.startswith("<!DOCTYPE html>"))
                self.assertIn(text, page)
        self.assertNotIn("Beta One", self.page("/z/", dev)[1])

    def test_requests_are_recorded(self):
        self.request("POST", "/_standin/reset")
        body = b'{\n"user": "user",\n"pass": "user-pass",\n"os": "Windows"\n}'
        headers = [("User-Agent", USER_AGENT), ("Content-Type", "application/json")]
        self.request("POST", API + "login", body, headers)
        self.page("/z/?x=1")
        status, _, data = self.request("GET", "/_standin/requests")
        self.assertEqual(status, 200)
        login, page = json.loads(data)
        self.assertEqual((login["method"], login["path"], login["body"]), ("POST", API + "login", body.decode()))
        self.assertEqual(base64.b64decode(login["bodyBase64"]), body)
        self.assertEqual(login["headers"], [["Host", f"127.0.0.1:{self.port}"], *map(list, headers),
                                            ["Content-Length", str(len(body))]])
        self.assertEqual((page["method"], page["path"], page["body"]), ("GET", "/z/?x=1", ""))

        self.request("POST", "/_standin/reset")
        self.assertEqual(json.loads(self.request("GET", "/_standin/requests")[2]), [])
        self.assertEqual(self.request("GET", "/_standin/nothing")[0], 404)

    def test_reset_with_data_restores_database_and_sessions(self):
        auth = self.auth("dev1")
        self.api("create", create_body(create_product()), auth)
        self.request("POST", "/_standin/reset?data=1")
        self.assertApiError(self.report(auth, []), 401, "Your session is not valid")
        self.assertEqual(self.statuses(self.auth("user"), [client_product("c0ffee", "1.0.0")])[0][1], "notFound")


class ShippedDataTest(StandinTest):
    server_args = ()

    def test_documented_accounts_log_in(self):
        cases = [("demo", []), ("dev", [17, 31]), ("admin", ["all"])]
        for user, dev_ids in cases:
            with self.subTest(user=user):
                self.assertEqual([d["id"] for d in self.login(user)["devs"]], dev_ids)
        _, config = self.api("config", method="GET")
        self.assertEqual(len(config["theme"]["status"]) + len(config["theme"]["buttons"]), 16)
        status, answer = self.report(self.auth("demo"), [client_product("41635631", "1.2.0", brand="Acme Audio")])
        self.assertEqual((status, answer["products"][0]["status"]), (200, "upToDate"))


class CommandLineAndVersionTest(unittest.TestCase):
    def test_host_must_be_loopback(self):
        for host in ("0.0.0.0", "192.168.1.1"):
            with self.subTest(host=host):
                run = subprocess.run([sys.executable, str(SCRIPT), "--host", host, "--port", "0"],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2)
                self.assertIn("loopback", run.stderr)

    def test_localhost_listens_on_both_loopback_addresses(self):
        proc, port, stderr = start_standin("--data", FIXTURES, "--host", "localhost")
        try:
            hosts = ["127.0.0.1"] + ([] if "not listening on ::1" in "".join(stderr) else ["::1"])
            for host in hosts:
                with self.subTest(host=host):
                    conn = http.client.HTTPConnection(host, port, timeout=10)
                    conn.request("GET", "/")
                    self.assertEqual(conn.getresponse().status, 200)
                    conn.close()
        finally:
            stop_standin(proc)

    def test_bad_data_folder_is_refused(self):
        run = subprocess.run([sys.executable, str(SCRIPT), "--port", "0", "--data", str(HERE / "no-such-folder")],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertIn("config.json", run.stderr)

    def test_delayed_route(self):
        proc, port, stderr = start_standin("--data", FIXTURES, "--delay", "report=1.5")
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            conn.request("POST", API + "report", body=b"{}")
            started = time.monotonic()
            answer = conn.getresponse()
            answer.read()
            # Received at once (recorded), answered only after the delay.
            self.assertGreaterEqual(time.monotonic() - started, 1.4)
            self.assertEqual(answer.status, 401)
            conn.close()
        finally:
            stop_standin(proc)

    def test_https_and_downloads(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            shutil.copytree(FIXTURES, folder / "data")
            (folder / "data" / "downloads").mkdir()
            (folder / "data" / "downloads" / "Setup-1.0.run").write_bytes(b"#!/bin/sh\nexit 0\n")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", str(folder / "key.pem"), "-out", str(folder / "cert.pem")],
                           check=True, capture_output=True, timeout=60)
            proc, port, stderr = start_standin("--data", str(folder / "data"), "--tls-cert", str(folder / "cert.pem"),
                                               "--tls-key", str(folder / "key.pem"))
            try:
                context = ssl.create_default_context(cafile=str(folder / "cert.pem"))
                for path, status, body in (("/downloads/Setup-1.0.run", 200, b"#!/bin/sh\nexit 0\n"),
                                           ("/downloads/Other.run", 404, None),
                                           ("/downloads/..%2Fconfig.json", 404, None),
                                           ("/downloads/.hidden", 404, None)):
                    with self.subTest(path=path):
                        conn = http.client.HTTPSConnection("127.0.0.1", port, timeout=10, context=context)
                        conn.request("GET", path)
                        answer = conn.getresponse()
                        data = answer.read()
                        self.assertEqual(answer.status, status)
                        if body is not None:
                            self.assertEqual(data, body)
                        conn.close()
            finally:
                stop_standin(proc)

    def test_bad_delays_are_refused(self):
        for delay in ("config=1", "report", "report=-1", "report=x", "report=4000"):
            with self.subTest(delay=delay):
                run = subprocess.run([sys.executable, str(SCRIPT), "--port", "0", "--delay", delay],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2)
                self.assertIn("--delay", run.stderr)

    def test_version_comparison(self):
        cases = [  # (a, b, expected sign of a - b)
            ("1.2", "1.2.0.0", 0), ("1.2.0.1", "1.2", 1), ("0.3.0.10", "0.3.0.9", 1), ("", "abc", 0),
            ("", "0.0.0.0", 0), ("1.2.3.4.5", "1.2.3.4", 0), ("x2.1", "0.1", 0), ("2.1b", "2.1", 0),
            (" 3.1", "3.1", 0), ("1..3", "1.0.3", 0), ("-1.0", "0", -1), ("10.0", "9.99.99.99", 1),
        ]
        for a, b, sign in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(zarvo_standin.compare_versions(a, b), sign)
                self.assertEqual(zarvo_standin.compare_versions(b, a), -sign)


if __name__ == "__main__":
    unittest.main()
