#!/usr/bin/python3
"""Local stand-in of the Zarvo web service ("MyZarvo") for developing and testing Plivenna.

It serves, on the loopback interface only and over plain HTTP (HTTPS with a test's own
certificate, --tls-cert):

* the web API under /myzarvo/api/v0/: "config" (GET), "login", "report" and "create" (POST);
* the portal pages that Plivenna opens in its browser (home, /myzarvo/, /z/, /product/...,
  help, developer mode, register and forgotten password) as plain HTML;
* the files of the data folder's downloads/ under /downloads/, as the installer addresses
  of the "config" answer name them;
* stand-in-only routes under /_standin/ that expose the requests received, for tests that
  check what went over the wire.

Accounts, developer records, the Product Database and the "config" answer are loaded from
JSON files (see README.md).  Sessions, created entries and updated versions live in memory
for the lifetime of the process.

Standard library only.  Run: python3 tools/standin/zarvo_standin.py --port 8080
"""

from __future__ import annotations

import argparse
import base64
import binascii
import collections
import copy
import html
import json
import re
import secrets
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
import traceback
from dataclasses import dataclass, field
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, quote, unquote, urlsplit

API_PREFIX = "/myzarvo/api/v0/"
STANDIN_PREFIX = "/_standin/"
DOWNLOADS_PREFIX = "/downloads/"
DEFAULT_DATA_DIR = Path(__file__).resolve().parent / "data"
DEFAULT_TOKEN_TTL = 30 * 24 * 3600  # the client never refreshes its token
MAX_BODY_BYTES = 16 * 1024 * 1024
MAX_RECORDED_REQUESTS = 2000

STATUS_NAMES = ("notFound", "localNewer", "pdbNewer", "upToDate", "ignore")
REPORT_FILTERS = ("all",) + STATUS_NAMES
UPDATE_OSES = ("all", "Windows", "macOS", "Linux")
CREATE_OSES = ("macOS", "Windows", "Linux")
CREATE_FORMATS = ("VST3", "AudioUnit", "CLAP", "VST2", "AAX", "Standalone")
CREATE_TYPES = ("Instrument", "Effect")
CREATE_OPTIONS = ("Win64", "Mac64", "MacArm")

DEVELOPER_MODE_PAGE = "/myzarvo/plv-developer-mode.php"
REGISTER_PAGE = "/register"
FORGOT_PASSWORD_PAGE = "/forum/user/forgot_password"
TOKEN_HEADER = "Zarvo-MyToken"

# --host value -> addresses to listen on; "localhost" takes both loopback addresses, since a
# client may resolve that name to either of them.
LOOPBACK_HOSTS = {"127.0.0.1": ("127.0.0.1",), "::1": ("::1",), "localhost": ("127.0.0.1", "::1")}


# ---------------------------------------------------------------------------
# Values as the client reads and writes them


def int_value(text: str) -> int:
    """Integer value of a text the way the client reads one: leading blanks skipped, one
    optional minus sign, then decimal digits up to the first other character."""
    text = text.lstrip()
    negative = text.startswith("-")
    if negative:
        text = text[1:]
    digits = re.match(r"[0-9]*", text).group(0)
    value = int(digits) if digits else 0
    return -value if negative else value


def version_key(text: str) -> tuple[int, int, int, int]:
    """Four-part version a.b.c.d: missing parts are 0, parts beyond the fourth are ignored,
    each part is compared as a number."""
    parts = [0, 0, 0, 0]
    if text:
        for i, token in enumerate(text.split(".")[:4]):
            parts[i] = int_value(token)
    return tuple(parts)


def compare_versions(a: str, b: str) -> int:
    ka, kb = version_key(a), version_key(b)
    return (ka > kb) - (ka < kb)


def hex_value(text: str) -> int | None:
    """Unique id from its hexadecimal text (every hex digit is shifted in, other characters
    are skipped, only the last 32 bits count); None when the text holds no hex digit."""
    digits = re.sub(r"[^0-9a-fA-F]", "", text)
    if not digits:
        return None
    return int(digits, 16) & 0xFFFFFFFF


def text_of(value) -> str:
    """Text form of a JSON value."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float, str)):
        return str(value)
    return json.dumps(value)


def slug(text: str) -> str:
    s = re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")
    return s or "product"


def utc_text(epoch: float) -> str:
    return datetime.fromtimestamp(epoch, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


# ---------------------------------------------------------------------------
# Errors


class ApiFailure(Exception):
    """A refused API call: answered as {"status": "error", "error": message}."""

    def __init__(self, message: str, http_status: int = 400):
        super().__init__(message)
        self.message = message
        self.http_status = http_status


class ProductFailure(Exception):
    """A refused product of a create call: answered as one error element."""


class DataError(Exception):
    """A data file that cannot be used."""


# ---------------------------------------------------------------------------
# Data


@dataclass
class Developer:
    id: int
    name: str
    aka: list[str] = field(default_factory=list)

    def to_json(self) -> dict:
        return {"id": self.id, "name": self.name, "aka": list(self.aka)}

    def owns(self, entry: dict) -> bool:
        brand = entry.get("brand", "")
        return entry.get("pdbDevId") == self.id or brand == self.name or brand in self.aka


@dataclass
class Account:
    user: str
    password: str
    name: str
    device_group_id: int
    developers: list[Developer]
    developer_for_all: bool
    home_url: str
    go_to_url: str

    @property
    def is_developer(self) -> bool:
        return self.developer_for_all or bool(self.developers)


@dataclass
class Session:
    token: str
    user: str
    device_id: str
    device_name: str
    expires: float


def _load_json(path: Path):
    try:
        with path.open(encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        raise DataError(f"cannot read {path}: {e.strerror}") from e
    except json.JSONDecodeError as e:
        raise DataError(f"{path}: not valid JSON: {e}") from e


def _require(cond: bool, message: str) -> None:
    if not cond:
        raise DataError(message)


def load_config(path: Path) -> dict:
    config = _load_json(path)
    _require(isinstance(config, dict), f"{path}: the config answer must be a JSON object")
    return config


def load_accounts(path: Path) -> dict[str, Account]:
    data = _load_json(path)
    _require(isinstance(data, dict) and isinstance(data.get("accounts"), list),
             f"{path}: expected an object with the array \"accounts\"")
    accounts: dict[str, Account] = {}
    for i, a in enumerate(data["accounts"]):
        where = f"{path}: accounts[{i}]"
        _require(isinstance(a, dict), f"{where}: must be an object")
        user, password = a.get("user"), a.get("pass")
        _require(isinstance(user, str) and user, f"{where}: \"user\" must be a non-empty text")
        _require(isinstance(password, str) and password, f"{where}: \"pass\" must be a non-empty text")
        _require(user.lower() not in accounts, f"{where}: duplicate user {user!r}")
        devs, for_all = [], False
        _require(isinstance(a.get("devs", []), list), f"{where}: \"devs\" must be an array")
        for d in a.get("devs", []):
            _require(isinstance(d, dict) and "id" in d, f"{where}: each of \"devs\" needs an \"id\"")
            if d["id"] == "all":
                for_all = True
                continue
            _require(isinstance(d["id"], int) and not isinstance(d["id"], bool),
                     f"{where}: a developer \"id\" is a number or \"all\"")
            aka = d.get("aka", [])
            _require(isinstance(aka, list) and all(isinstance(x, str) for x in aka),
                     f"{where}: \"aka\" must be an array of texts")
            devs.append(Developer(d["id"], str(d.get("name", "")), list(aka)))
        gid = a.get("deviceGroupId", 0)
        _require(isinstance(gid, int), f"{where}: \"deviceGroupId\" must be a number")
        accounts[user.lower()] = Account(
            user=user, password=password, name=str(a.get("name", user)), device_group_id=gid,
            developers=devs, developer_for_all=for_all,
            home_url=str(a.get("homeUrl", "")), go_to_url=str(a.get("goToUrl", "")))
    return accounts


BRAND_TEXT_KEYS = ("brand", "pdbDevName", "logo50", "logo100")
PRODUCT_TEXT_KEYS = ("name", "brand", "pdbVersion", "pdbPath", "url", "statusInfo", "format",
                     "type", "category", "price", "image", "filename")


def load_pdb(path: Path) -> tuple[dict[int, dict], dict[int, dict]]:
    """Returns (brands by developer id, entries by unique id)."""
    data = _load_json(path)
    _require(isinstance(data, dict), f"{path}: expected an object")
    brands: dict[int, dict] = {}
    for i, b in enumerate(data.get("brands", [])):
        where = f"{path}: brands[{i}]"
        _require(isinstance(b, dict) and isinstance(b.get("pdbDevId"), int) and b["pdbDevId"] != 0,
                 f"{where}: needs a non-zero number \"pdbDevId\"")
        _require(b["pdbDevId"] not in brands, f"{where}: duplicate pdbDevId {b['pdbDevId']}")
        portal = b.get("portal") if isinstance(b.get("portal"), dict) else {}
        brands[b["pdbDevId"]] = {
            "pdbDevId": b["pdbDevId"],
            **{k: str(b.get(k, "")) for k in BRAND_TEXT_KEYS},
            "portal": {k: str(portal.get(k, "")) for k in ("name", "url", "desc")},
            "url": str(b.get("url", "")),
        }
    products: dict[int, dict] = {}
    for i, p in enumerate(data.get("products", [])):
        where = f"{path}: products[{i}]"
        _require(isinstance(p, dict), f"{where}: must be an object")
        uid = hex_value(text_of(p.get("uid")))
        _require(uid is not None, f"{where}: \"uid\" must be a hexadecimal text")
        _require(uid not in products, f"{where}: duplicate uid {p.get('uid')}")
        dev_id = p.get("pdbDevId", 0)
        _require(isinstance(dev_id, int), f"{where}: \"pdbDevId\" must be a number")
        entry = {k: str(p.get(k, "")) for k in PRODUCT_TEXT_KEYS}
        entry.update(uid=uid, pdbDevId=dev_id, ignore=bool(p.get("ignore", False)))
        if not entry["pdbPath"]:
            entry["pdbPath"] = f"{slug(entry['brand'])}/{slug(entry['name'])}"
        products[uid] = entry
    return brands, products


# ---------------------------------------------------------------------------
# The service


class Service:
    """State of the stand-in: data, sessions and recorded requests. Thread-safe."""

    def __init__(self, data_dir: Path, token_ttl: float = DEFAULT_TOKEN_TTL):
        self.data_dir = Path(data_dir)
        self.token_ttl = token_ttl
        self.lock = threading.RLock()
        self.requests: collections.deque = collections.deque(maxlen=MAX_RECORDED_REQUESTS)
        self.request_counter = 0
        self.load()

    # -- data -------------------------------------------------------------

    def load(self) -> None:
        config = load_config(self.data_dir / "config.json")
        accounts = load_accounts(self.data_dir / "accounts.json")
        brands, products = load_pdb(self.data_dir / "pdb.json")
        with self.lock:
            self.config, self.accounts = config, accounts
            self.brands, self.products = brands, products
            self.sessions: dict[str, Session] = {}
            self.activity: dict[str, dict] = {}

    # -- request recording ------------------------------------------------

    def record(self, method: str, path: str, headers: list[tuple[str, str]], body: bytes) -> None:
        with self.lock:
            self.request_counter += 1
            self.requests.append({
                "index": self.request_counter,
                "time": utc_text(time.time()),
                "method": method,
                "path": path,
                "headers": [[k, v] for k, v in headers],
                "body": body.decode("utf-8", errors="replace"),
                "bodyBase64": base64.b64encode(body).decode("ascii"),
            })

    def recorded(self) -> list[dict]:
        with self.lock:
            return list(self.requests)

    def reset(self, reload_data: bool) -> None:
        with self.lock:
            self.requests.clear()
            if reload_data:
                self.load()

    # -- sessions ---------------------------------------------------------

    def login(self, body) -> dict:
        if not isinstance(body, dict):
            raise ApiFailure("The login request must be a JSON object")
        user, password = body.get("user"), body.get("pass")
        if not isinstance(user, str) or not user or not isinstance(password, str) or not password:
            raise ApiFailure("Please enter your user name and password")
        with self.lock:
            account = self.accounts.get(user.lower())
            if account is None or not secrets.compare_digest(account.password.encode(), password.encode()):
                raise ApiFailure("Invalid user name or password", 401)
            token = secrets.token_hex(20)
            expires = time.time() + self.token_ttl
            device_id, device_name = text_of(body.get("deviceId")), text_of(body.get("deviceName"))
            self.sessions[token] = Session(token, account.user, device_id, device_name, expires)
            act = self.activity.setdefault(account.user, {})
            act.setdefault("devices", {})[device_id] = device_name or device_id or "(unnamed device)"
            devs = [d.to_json() for d in account.developers]
            if account.developer_for_all:
                devs.insert(0, {"id": "all", "name": "All developers", "aka": []})
            return {
                "status": "ok",
                "token": token,
                "expires": utc_text(expires),
                "deviceGroupId": account.device_group_id,
                "goToUrl": account.go_to_url,
                "homeUrl": account.home_url,
                "helpUrl": text_of(self.config.get("helpUrl")),
                "user": account.user,
                "name": account.name,
                "devs": devs,
            }

    def session_from_credential(self, credential: str) -> tuple[Account, Session]:
        """Checks a Base64 credential of device id, ":" and session token."""
        try:
            decoded = base64.b64decode(credential.strip(), validate=True).decode("utf-8")
        except (binascii.Error, ValueError):
            raise ApiFailure("Invalid credential, please log in again", 401) from None
        device_id, sep, token = decoded.rpartition(":")
        if not sep or not token:
            raise ApiFailure("Invalid credential, please log in again", 401)
        with self.lock:
            session = self.sessions.get(token)
            if session is None or not secrets.compare_digest(session.device_id.encode(), device_id.encode()):
                raise ApiFailure("Your session is not valid, please log in again", 401)
            if session.expires <= time.time():
                del self.sessions[token]
                raise ApiFailure("Your session has expired, please log in again", 401)
            account = self.accounts.get(session.user.lower())
            if account is None:
                raise ApiFailure("Your session is not valid, please log in again", 401)
            return account, session

    def authorize(self, header: str | None) -> tuple[Account, Session]:
        """Checks an "Authorization: Basic ..." header."""
        if not header or not header.strip():
            raise ApiFailure("You are not logged in, please log in again", 401)
        scheme, _, credential = header.strip().partition(" ")
        if scheme.lower() != "basic" or not credential.strip():
            raise ApiFailure("Invalid credential, please log in again", 401)
        return self.session_from_credential(credential)

    def page_session(self, header: str | None) -> tuple[Account, Session] | None:
        if not header:
            return None
        try:
            return self.session_from_credential(header)
        except ApiFailure:
            return None

    # -- report and update ------------------------------------------------

    def _brand_json(self, dev_id: int) -> dict | None:
        b = self.brands.get(dev_id)
        return copy.deepcopy(b) if b else None

    def _compare(self, uid_text: str, reported: dict, entry: dict | None) -> dict:
        """One answer element for a reported plug-in compared with its database entry."""
        local = text_of(reported.get("version"))
        if entry is None:
            brand = text_of(reported.get("brand"))
            dev_id = next((b["pdbDevId"] for b in self.brands.values() if b["brand"] == brand), 0)
            return {"uid": uid_text, "status": "notFound", "brand": brand, "pdbVersion": "",
                    "pdbPath": "", "pdbDevId": dev_id, "url": "",
                    "statusInfo": "Not found in the Zarvo Product Database"}
        pdb = entry["pdbVersion"]
        if entry["ignore"]:
            status, info = "ignore", entry["statusInfo"] or "Ignored by the Zarvo Product Database"
        else:
            order = compare_versions(local, pdb)
            if order > 0:
                status, info = "localNewer", f"Your version {local} is newer than the database version {pdb}"
            elif order < 0:
                status, info = "pdbNewer", f"Version {pdb} is available (you have {local})"
            else:
                status, info = "upToDate", "Up to date"
        return {"uid": uid_text, "status": status, "brand": entry["brand"], "pdbVersion": pdb,
                "pdbPath": entry["pdbPath"], "pdbDevId": entry["pdbDevId"], "url": entry["url"],
                "statusInfo": info}

    def _update_developers(self, account: Account, body: dict) -> list[Developer] | None:
        """Developer records an update may touch; None means every entry."""
        versions = body.get("updateVersions")
        if not isinstance(versions, list):
            raise ApiFailure("\"updateVersions\" must be an array")
        if not account.is_developer:
            raise ApiFailure("This account is not registered as a developer", 403)
        if "all" in versions:
            if not account.developer_for_all:
                raise ApiFailure("This account may not update the entries of all developers", 403)
            return None
        chosen: list[Developer] = []
        for v in versions:
            if not isinstance(v, int) or isinstance(v, bool):
                raise ApiFailure("\"updateVersions\" holds developer ids or the text \"all\"")
            dev = next((d for d in account.developers if d.id == v), None)
            if dev is None and account.developer_for_all:
                b = self.brands.get(v)
                dev = Developer(v, b["brand"] if b else "", [])
            if dev is None:
                raise ApiFailure(f"This account is not registered for developer {v}", 403)
            chosen.append(dev)
        return chosen

    def report(self, account: Account, session: Session, body) -> dict:
        if not isinstance(body, dict):
            raise ApiFailure("The report must be a JSON object")
        request = text_of(body.get("request", "all"))
        if request not in REPORT_FILTERS:
            raise ApiFailure(f"Unknown request filter \"{request}\"")
        reported = body.get("products")
        if reported is None:
            reported = []
        if not isinstance(reported, list) or not all(isinstance(p, dict) for p in reported):
            raise ApiFailure("\"products\" must be an array of objects")
        updating = "updateVersions" in body or "updateOSes" in body
        with self.lock:
            developers = None
            update_os = ""
            if updating:
                update_os = text_of(body.get("updateOSes"))
                if update_os not in UPDATE_OSES:
                    raise ApiFailure("Invalid OS selection")
                developers = self._update_developers(account, body)
            answer_products, dev_ids, counts, updated = [], set(), collections.Counter(), 0
            for p in reported:
                uid_text = text_of(p.get("uid"))
                uid = hex_value(uid_text)
                entry = self.products.get(uid) if uid is not None else None
                item = self._compare(uid_text, p, entry)
                if updating and entry is not None:
                    item, changed = self._update_entry(item, entry, p, developers, update_os, account)
                    updated += changed
                counts[item["status"]] += 1
                if request != "all" and item["status"] != request:
                    continue
                answer_products.append(item)
                if item["pdbDevId"]:
                    dev_ids.add(item["pdbDevId"])
            brands = {str(i): self._brand_json(i) for i in sorted(dev_ids) if i in self.brands}
            act = self.activity.setdefault(account.user, {})
            gid = account.device_group_id
            if updating:
                act["lastUpdate"] = {"time": time.time(), "updated": updated, "os": update_os}
                go_to = f"/z/?updated={updated}"
            else:
                act["lastSync"] = {"time": time.time(), "device": session.device_name or session.device_id,
                                   "counts": dict(counts), "system": body.get("system")}
                go_to = f"/myzarvo/?a=1&s=sync&g={gid}"
            return {"status": "ok", "products": answer_products, "brands": brands,
                    "deviceGroupId": gid, "goToUrl": go_to}

    def _update_entry(self, item: dict, entry: dict, reported: dict,
                      developers: list[Developer] | None, update_os: str, account: Account):
        """Raises the database version of an own entry to a newer reported version."""
        own = developers is None or any(d.owns(entry) for d in developers)
        local = text_of(reported.get("version"))
        if not own:
            item["statusInfo"] = "Not updated: not one of your products"
        elif entry["ignore"]:
            item["statusInfo"] = "Not updated: the entry is marked to be ignored"
        elif compare_versions(local, entry["pdbVersion"]) > 0:
            old = entry["pdbVersion"]
            entry["pdbVersion"] = local
            entry["lastUpdate"] = {"from": old, "os": update_os, "by": account.user, "time": time.time()}
            item.update(status="upToDate", pdbVersion=local, pdbUpdatedTo=local,
                        statusInfo=f"Updated from {old} to {local} ({update_os})")
            return item, 1
        else:
            item["statusInfo"] = f"Not updated: {local} is not newer than {entry['pdbVersion']}"
        return item, 0

    # -- create -------------------------------------------------------------

    @staticmethod
    def _names(body: dict, key: str, allowed: tuple[str, ...]) -> list[str]:
        value = body.get(key)
        if value is None:
            return []
        if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
            raise ApiFailure(f"\"{key}\" must be an array of texts")
        for v in value:
            if v not in allowed:
                raise ApiFailure(f"Invalid {key} value \"{v}\"")
        return list(value)

    def create(self, account: Account, body) -> dict:
        if not isinstance(body, dict):
            raise ApiFailure("The create request must be a JSON object")
        if not account.is_developer:
            raise ApiFailure("This account is not registered as a developer", 403)
        os_name = text_of(body.get("os"))
        if os_name not in CREATE_OSES:
            raise ApiFailure(f"Invalid os value \"{os_name}\"")
        meta = {
            "oses": self._names(body, "createOSes", CREATE_OSES),
            "formats": self._names(body, "createFormats", CREATE_FORMATS),
            "types": self._names(body, "createTypes", CREATE_TYPES),
            "options": self._names(body, "createOptions", CREATE_OPTIONS),
        }
        products = body.get("products")
        if products is None:
            products = []
        if not isinstance(products, list):
            raise ApiFailure("\"products\" must be an array")
        results, created = [], 0
        with self.lock:
            for p in products:
                uid_text = text_of(p.get("uid")) if isinstance(p, dict) else ""
                try:
                    results.append(self._create_one(account, p, meta))
                    created += 1
                except ProductFailure as e:
                    results.append({"uid": uid_text, "status": "error", "error": str(e)})
        return {"status": "ok", "goToUrl": f"/z/?created={created}", "createPdbResult": results}

    def _create_one(self, account: Account, p, meta: dict) -> dict:
        if not isinstance(p, dict):
            raise ProductFailure("A product must be a JSON object")
        uid_text = text_of(p.get("uid"))
        uid = hex_value(uid_text)
        fields = {k: text_of(p.get(k)) for k in
                  ("name", "brand", "version", "format", "filename", "type", "category", "price", "image")}
        if uid is None:
            raise ProductFailure("The product has no unique id")
        for key in ("name", "brand", "version"):
            if not fields[key].strip():
                raise ProductFailure(f"The product has no {key}")
        if uid in self.products:
            existing = self.products[uid]
            raise ProductFailure(f"{existing['name']} ({uid_text}) already has an entry in the Zarvo Product Database")
        brand = fields["brand"]
        if account.developer_for_all:
            dev_id = next((b["pdbDevId"] for b in self.brands.values()
                           if brand in (b["brand"], b["pdbDevName"])), 0)
            dev_name = brand
        else:
            dev = next((d for d in account.developers if brand == d.name or brand in d.aka), None)
            if dev is None:
                raise ProductFailure(f"{brand} is not one of your brands")
            dev_id, dev_name = dev.id, dev.name
        if dev_id == 0 or dev_id not in self.brands:
            dev_id = dev_id or max(self.brands, default=0) + 1
            self.brands[dev_id] = {"pdbDevId": dev_id, "brand": dev_name, "pdbDevName": dev_name,
                                   "logo50": "", "logo100": "", "portal": {"name": "", "url": "", "desc": ""},
                                   "url": ""}
        base = f"{slug(brand)}/{slug(fields['name'])}"
        taken = {e["pdbPath"] for e in self.products.values()}
        path, n = base, 2
        while path in taken:
            path, n = f"{base}-{n}", n + 1
        entry = {"name": fields["name"], "brand": brand, "pdbVersion": fields["version"], "pdbPath": path,
                 "url": self.brands[dev_id]["url"], "statusInfo": "", "format": fields["format"],
                 "type": fields["type"], "category": fields["category"], "price": fields["price"],
                 "image": fields["image"], "filename": fields["filename"], "uid": uid, "pdbDevId": dev_id,
                 "ignore": False, "created": {"by": account.user, "time": time.time(), **meta}}
        self.products[uid] = entry
        return {"uid": uid_text, "status": "upToDate", "brand": brand, "pdbVersion": entry["pdbVersion"],
                "pdbPath": path, "pdbDevId": dev_id, "url": entry["url"], "statusInfo": "Created"}


# ---------------------------------------------------------------------------
# Portal pages

PAGE_STYLE = ("body{font-family:sans-serif;margin:2em;max-width:60em}"
              "nav a{margin-right:1em}table{border-collapse:collapse}"
              "td,th{border:1px solid #ccc;padding:.2em .6em;text-align:left}"
              ".who{color:#555;font-size:.9em}")


def render_page(title: str, content: str, who: Account | None, help_url: str) -> str:
    e = html.escape
    signed = (f"Signed in as <b>{e(who.user)}</b> ({e(who.name)})" if who
              else "Not signed in (no valid " + TOKEN_HEADER + " header)")
    nav = "".join(f'<a href="{e(h)}">{e(t)}</a>' for h, t in (
        ("/", "Home"), ("/myzarvo/", "MyZarvo"), ("/z/", "Developer Dashboard"), (help_url, "Help")))
    return (f"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{e(title)} - Zarvo</title>"
            f"<style>{PAGE_STYLE}</style></head><body>\n<nav>{nav}</nav>\n"
            f"<p class=\"who\">{signed}</p>\n<h1>{e(title)}</h1>\n{content}\n"
            f"<hr><p class=\"who\">Zarvo local stand-in</p></body></html>\n")


class Portal:
    def __init__(self, service: Service):
        self.service = service

    def help_path(self) -> str:
        h = text_of(self.service.config.get("helpUrl")) or "/help/"
        return "/" + h.lstrip("/")

    def page(self, path: str, query: dict[str, list[str]], token: str | None) -> tuple[int, str]:
        svc = self.service
        found = svc.page_session(token)
        who = found[0] if found else None
        e = html.escape
        help_path = self.help_path()
        q = {k: v[-1] for k, v in query.items()}

        def done(title, content, status=200):
            return status, render_page(title, content, who, help_path)

        if path in ("/", "/index.html", "/index.php"):
            return done("Zarvo", "<p>Welcome to Zarvo, the home of your plug-ins.</p>"
                        f'<p><a href="{REGISTER_PAGE}">Create a Zarvo Account</a> · '
                        f'<a href="{FORGOT_PASSWORD_PAGE}">Reset Password</a></p>')
        if path in ("/myzarvo", "/myzarvo/", "/myzarvo/index.php"):
            return done("MyZarvo", self._myzarvo(who, q))
        if path in ("/z", "/z/"):
            return done("Developer Dashboard", self._dashboard(who, q))
        if path.startswith("/product/"):
            pdb_path = unquote(path[len("/product/"):]).strip("/")
            with svc.lock:
                entry = next((p for p in svc.products.values() if p["pdbPath"] == pdb_path), None)
                entry = copy.deepcopy(entry)
            if entry is None:
                return done("Product not found",
                            f"<p>There is no product <code>{e(pdb_path)}</code> in the Zarvo Product Database.</p>", 404)
            rows = "".join(f"<tr><th>{e(k)}</th><td>{e(text_of(entry.get(k)))}</td></tr>" for k in
                           ("brand", "pdbVersion", "format", "type", "category", "price", "url"))
            rows += f"<tr><th>uid</th><td>{entry['uid']:x}</td></tr>"
            return done(entry["name"], f"<table>{rows}</table>")
        if path == DEVELOPER_MODE_PAGE:
            return done("Developer Mode",
                        "<p>Developer mode lists the plug-ins of your developer records. Tick plug-ins and "
                        "choose <b>Update Zarvo</b> to raise their Product Database versions, or create "
                        "entries for plug-ins that the database does not know yet.</p>")
        if path == REGISTER_PAGE:
            return done("Create a Zarvo Account",
                        "<p>Accounts of the local stand-in are defined in its data file accounts.json.</p>"
                        "<form><label>User name <input name=\"user\"></label> "
                        "<label>E-mail <input name=\"email\"></label> "
                        "<button type=\"button\" disabled>Register</button></form>")
        if path == FORGOT_PASSWORD_PAGE:
            return done("Reset Password",
                        "<p>Passwords of the local stand-in are defined in its data file accounts.json.</p>"
                        "<form><label>E-mail <input name=\"email\"></label> "
                        "<button type=\"button\" disabled>Send reset link</button></form>")
        if path.rstrip("/") == help_path.rstrip("/") or path.startswith("/help/") or path == "/help":
            return done("Plivenna Help",
                        "<p>Scan your plug-ins from the <b>Scan Plugins</b> menu, then choose "
                        "<b>Sync With Zarvo</b> to compare them with the Zarvo Product Database.</p>")
        return done("Page not found", f"<p>No page at <code>{e(path)}</code>.</p>", 404)

    def _myzarvo(self, who: Account | None, q: dict) -> str:
        e = html.escape
        section = q.get("s", "news")
        if who is None:
            return "<p>Please sign in from Plivenna to see your devices and plug-ins.</p>"
        with self.service.lock:
            act = copy.deepcopy(self.service.activity.get(who.user, {}))
        out = [f"<p>Section: <b>{e(section)}</b> · device group {who.device_group_id}</p>"]
        devices = act.get("devices", {})
        if devices:
            out.append("<h2>Devices</h2><ul>" + "".join(f"<li>{e(n)}</li>" for n in devices.values()) + "</ul>")
        last = act.get("lastSync")
        if last:
            counts = ", ".join(f"{e(k)}: {v}" for k, v in sorted(last["counts"].items())) or "no plug-ins"
            out.append(f"<h2>Last sync</h2><p>{e(utc_text(last['time']))} from {e(last['device'])}: {counts}</p>")
        elif section == "sync":
            out.append("<p>No sync yet.</p>")
        return "\n".join(out)

    def _dashboard(self, who: Account | None, q: dict) -> str:
        e = html.escape
        if who is None:
            return "<p>Please sign in from Plivenna to see your developer dashboard.</p>"
        if not who.is_developer:
            return "<p>This account is not registered as a developer.</p>"
        notes = []
        if "created" in q:
            notes.append(f"<p>Entries created: {e(q['created'])}</p>")
        if "updated" in q:
            notes.append(f"<p>Entries updated: {e(q['updated'])}</p>")
        with self.service.lock:
            own = [copy.deepcopy(p) for p in self.service.products.values()
                   if who.developer_for_all or any(d.owns(p) for d in who.developers)]
        own.sort(key=lambda p: (p["brand"], p["name"]))
        rows = "".join(
            f"<tr><td><a href=\"/product/{e(quote(p['pdbPath']))}\">{e(p['name'])}</a></td>"
            f"<td>{e(p['brand'])}</td><td>{e(p['pdbVersion'])}</td><td>{p['uid']:x}</td></tr>" for p in own)
        scope = "all developers" if who.developer_for_all else ", ".join(e(d.name) for d in who.developers)
        return ("".join(notes) + f"<p>Products of {scope}:</p>"
                f"<table><tr><th>Product</th><th>Brand</th><th>Version</th><th>uid</th></tr>{rows}</table>")


# ---------------------------------------------------------------------------
# HTTP


class BodyError(Exception):
    def __init__(self, http_status: int, message: str):
        super().__init__(message)
        self.http_status = http_status
        self.message = message


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ZarvoStandin/1.0"

    def version_string(self) -> str:
        return self.server_version

    @property
    def service(self) -> Service:
        return self.server.service  # type: ignore[attr-defined]

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            # Here, in the connection's own thread: one client that never completes its
            # handshake cannot hold up the others.
            self.request.settimeout(30)
            self.request.do_handshake()
        super().setup()
        # Headers and body go out in two writes; without this, Nagle's algorithm and the
        # peer's delayed acknowledgement add some 40 ms to every answer.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):  # noqa: A002 - signature of the base class
        if not self.server.quiet:  # type: ignore[attr-defined]
            sys.stderr.write("%s - %s\n" % (self.log_date_time_string(), format % args))

    def do_GET(self):
        self._dispatch()

    do_POST = do_PUT = do_DELETE = do_PATCH = do_GET

    # -- plumbing -----------------------------------------------------------

    def _read_body(self) -> bytes:
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks = []
            total = 0
            while True:
                line = self.rfile.readline(1024)
                try:
                    size = int(line.split(b";")[0].strip(), 16)
                except ValueError:
                    raise BodyError(400, "Malformed chunked body") from None
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    break
                total += size
                if total > MAX_BODY_BYTES:
                    raise BodyError(413, "Request body too large")
                chunks.append(self.rfile.read(size))
                self.rfile.readline(1024)
            return b"".join(chunks)
        length_text = self.headers.get("Content-Length")
        if not length_text:
            return b""
        try:
            length = int(length_text)
        except ValueError:
            raise BodyError(400, "Invalid Content-Length") from None
        if length < 0:
            raise BodyError(400, "Invalid Content-Length")
        if length > MAX_BODY_BYTES:
            raise BodyError(413, "Request body too large")
        return self.rfile.read(length)

    def _send(self, status: int, content_type: str, data: bytes) -> None:
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def _send_json(self, status: int, value) -> None:
        data = json.dumps(value, indent=2, ensure_ascii=False).encode("utf-8")
        self._send(status, "application/json; charset=utf-8", data)

    def _send_error_json(self, status: int, message: str) -> None:
        self._send_json(status, {"status": "error", "error": message})

    def _send_html(self, status: int, text: str) -> None:
        self._send(status, "text/html; charset=utf-8", text.encode("utf-8"))

    def _dispatch(self) -> None:
        try:
            body = self._read_body()
        except BodyError as e:
            self.close_connection = True
            self._send_error_json(e.http_status, e.message)
            return
        url = urlsplit(self.path)
        path = url.path
        try:
            if path.startswith(STANDIN_PREFIX):
                self._standin(path, url.query)
                return
            self.service.record(self.command, self.path, list(self.headers.items()), body)
            if path.startswith(API_PREFIX) or path == API_PREFIX.rstrip("/"):
                self._api(path[len(API_PREFIX):].strip("/"), body)
            else:
                self._page(path, url.query)
        except Exception:  # keep serving; show the fault to the caller and on stderr
            traceback.print_exc()
            self.close_connection = True
            self._send_error_json(500, "Internal error of the stand-in: " + traceback.format_exc(limit=1).strip())

    # -- API ----------------------------------------------------------------

    def _api(self, route: str, raw: bytes) -> None:
        svc = self.service
        methods = {"config": "GET", "login": "POST", "report": "POST", "create": "POST"}
        if route not in methods:
            self._send_error_json(404, f"Unknown API route \"{route}\"")
            return
        if self.command != methods[route]:
            self._send_error_json(405, f"Method {self.command} not allowed for \"{route}\"; use {methods[route]}")
            return
        delay = self.server.delays.get(route, 0.0)  # type: ignore[attr-defined]
        if delay > 0:
            # A slow service, for tests of what the program does while it waits.
            time.sleep(delay)
        try:
            if route == "config":
                with svc.lock:
                    config = copy.deepcopy(svc.config)
                self._send_json(200, config)
                return
            account = session = None
            if route in ("report", "create"):
                account, session = svc.authorize(self.headers.get("Authorization"))
            try:
                body = json.loads(raw.decode("utf-8")) if raw.strip() else {}
            except (UnicodeDecodeError, json.JSONDecodeError) as e:
                raise ApiFailure(f"The request body is not valid JSON: {e}") from None
            if route == "login":
                answer = svc.login(body)
            elif route == "report":
                answer = svc.report(account, session, body)
            else:
                answer = svc.create(account, body)
            self._send_json(200, answer)
        except ApiFailure as f:
            self._send_error_json(f.http_status, f.message)

    # -- pages --------------------------------------------------------------

    def _download(self, path: str) -> None:
        name = unquote(path[len(DOWNLOADS_PREFIX):])
        folder = self.service.data_dir / "downloads"
        if not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9._-]*", name) or not (folder / name).is_file():
            self._send_html(404, render_page("Not found", "<p>There is no such download.</p>", None, "/help/"))
            return
        self._send(200, "application/octet-stream", (folder / name).read_bytes())

    def _page(self, path: str, query: str) -> None:
        if self.command == "GET" and path.startswith(DOWNLOADS_PREFIX):
            self._download(path)
            return
        if self.command != "GET":
            self._send_html(405, render_page("Method not allowed", "<p>Pages are read with GET.</p>", None, "/help/"))
            return
        delay = self.server.delays.get("page", 0.0)  # type: ignore[attr-defined]
        if delay > 0:
            # A page that takes its time, for tests of what the program does while one loads.
            time.sleep(delay)
        status, text = Portal(self.service).page(path, parse_qs(query), self.headers.get(TOKEN_HEADER))
        self._send_html(status, text)

    # -- stand-in-only routes ------------------------------------------------

    def _standin(self, path: str, query: str) -> None:
        route = path[len(STANDIN_PREFIX):].strip("/")
        if route == "requests" and self.command == "GET":
            self._send_json(200, self.service.recorded())
        elif route == "reset" and self.command == "POST":
            reload_data = parse_qs(query).get("data", ["0"])[-1] not in ("", "0", "false")
            try:
                self.service.reset(reload_data)
            except DataError as e:
                self._send_json(500, {"status": "error", "error": str(e)})
                return
            self._send_json(200, {"status": "ok", "reloaded": reload_data})
        else:
            self._send_json(404, {"status": "error",
                                  "error": "stand-in routes: GET /_standin/requests, POST /_standin/reset[?data=1]"})


class StandinServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, service: Service, quiet: bool, ipv6: bool = False,
                 delays: dict[str, float] | None = None, tls: ssl.SSLContext | None = None):
        self.address_family = socket.AF_INET6 if ipv6 else socket.AF_INET
        self.service = service
        self.quiet = quiet
        self.delays = delays or {}
        super().__init__(address, Handler)
        if tls is not None:
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def server_bind(self):
        # Skip HTTPServer's reverse name lookup: loopback only, and it can be slow.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="Local stand-in of the Zarvo web service for Plivenna.")
    parser.add_argument("--host", default="127.0.0.1",
                        help="loopback address to listen on: 127.0.0.1 (default), ::1, "
                             "or localhost for both (::1 only when the machine has IPv6)")
    parser.add_argument("--port", type=int, default=80,
                        help="TCP port (default 80, the window program's local development root); 0 picks a free one")
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA_DIR,
                        help="folder with config.json, accounts.json and pdb.json (default: data/ beside this file)")
    parser.add_argument("--token-ttl", type=float, default=DEFAULT_TOKEN_TTL,
                        help="lifetime of a session token in seconds (default 30 days)")
    parser.add_argument("--quiet", action="store_true", help="do not log each request on stderr")
    parser.add_argument("--tls-cert", type=Path, metavar="FILE",
                        help="for tests: answer over HTTPS with this certificate chain (PEM); needs --tls-key")
    parser.add_argument("--tls-key", type=Path, metavar="FILE", help="the private key of --tls-cert (PEM)")
    parser.add_argument("--delay", action="append", default=[], metavar="ROUTE=SECONDS",
                        help="answer the API route (login, report, create) or every portal page (page) "
                             "that many seconds late; repeatable")
    args = parser.parse_args(argv)

    delays: dict[str, float] = {}
    for item in args.delay:
        route, _, seconds = item.partition("=")
        try:
            delays[route] = float(seconds)
        except ValueError:
            delays[route] = -1.0
        if route not in ("login", "report", "create", "page") or not 0 <= delays[route] <= 3600:
            parser.error(f"--delay takes login, report, create or page and 0 to 3600 seconds, not {item!r}")

    tls = None
    if (args.tls_cert is None) != (args.tls_key is None):
        parser.error("--tls-cert and --tls-key go together")
    if args.tls_cert is not None:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        try:
            tls.load_cert_chain(args.tls_cert, args.tls_key)
        except (OSError, ssl.SSLError) as e:
            print(f"zarvo_standin: cannot use the certificate {args.tls_cert}: {e}", file=sys.stderr)
            return 2

    hosts = LOOPBACK_HOSTS.get(args.host)
    if hosts is None:
        parser.error(f"--host must be a loopback address ({', '.join(LOOPBACK_HOSTS)}), not {args.host!r}")
    if not 0 <= args.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    try:
        service = Service(args.data, args.token_ttl)
    except DataError as e:
        print(f"zarvo_standin: {e}", file=sys.stderr)
        return 2
    servers: list[StandinServer] = []
    port = args.port
    for host in hosts:
        try:
            servers.append(StandinServer((host, port), service, args.quiet, ipv6=(host == "::1"),
                                         delays=delays, tls=tls))
        except OSError as e:
            if servers and host == "::1":  # "localhost" on a machine without IPv6
                print(f"zarvo_standin: not listening on ::1: {e.strerror or e}", file=sys.stderr)
                continue
            print(f"zarvo_standin: cannot listen on {host} port {port}: {e.strerror or e}", file=sys.stderr)
            for s in servers:
                s.server_close()
            return 1
        port = servers[0].server_address[1]  # the same port for the second address

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    for extra in servers[1:]:
        threading.Thread(target=extra.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    shown = f"[{hosts[0]}]" if ":" in hosts[0] else hosts[0]
    print(f"listening on {'https' if tls else 'http'}://{shown}:{port}", flush=True)
    try:
        servers[0].serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        for s in servers:
            s.server_close()
    return 0

if __name__ == "__main__":
    sys.exit(main())
