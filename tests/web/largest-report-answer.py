#!/usr/bin/env python3
"""The answers of the web service stand-in to a sync and to a developer's update of many
plug-ins, as it sends them, and their size, distinct key names, most keys in one object and
values: the figures behind the answer limits of the web client (MyZarvoApi, RestRequest).
Standard library only.

    python3 tests/web/largest-report-answer.py [--plugins 100000] [--write FOLDER]

Every reported plug-in is known to the Product Database with a newer version (the longest
answer element a sync gets back), each with its own developer (so that the answer lists as
many brands as it can), with names, paths and addresses of realistic length; a second
round reports plug-ins that the database does not know. The answers of a few fields are
measured beside them: the configuration, the login of a developer, and the creation of as
many entries as an answer of 1 MB holds. --write keeps each answer as a file, named after
its line ("sync-all-known-and-newer.json").
"""

import argparse
import base64
import copy
import json
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "standin"))
import zarvo_standin  # noqa: E402


def figures(answer):
    """Distinct key names, the most keys in one object, and values in all (every text, number,
    literal, array and object, the outermost included), as the client's check counts them."""
    names, most, values, pending = set(), 0, 0, [answer]
    while pending:
        value = pending.pop()
        values += 1
        if isinstance(value, dict):
            names.update(value)
            most = max(most, len(value))
            pending.extend(value.values())
        elif isinstance(value, list):
            pending.extend(value)
    return len(names), most, values


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugins", type=int, default=100000)
    parser.add_argument("--write", type=Path)
    args = parser.parse_args()
    n = args.plugins

    brands = [{"pdbDevId": i + 1, "brand": f"Brand Name Audio Software {i:06d}",
               "pdbDevName": f"Brand Name Audio Software Ltd {i:06d}",
               "logo50": f"https://cdn.zarvo.example/logos/brand-{i:06d}-50.png",
               "logo100": f"https://cdn.zarvo.example/logos/brand-{i:06d}-100.png",
               "portal": {"name": f"Brand {i:06d} portal", "url": f"https://brand{i:06d}.example/portal",
                          "desc": "Instruments and effects for music production and sound design"},
               "url": f"https://brand{i:06d}.example/"} for i in range(n)]
    products = [{"uid": f"{0x10000000 + i:08x}", "name": f"Plug-in With A Long Product Name {i:06d}",
                 "brand": brands[i]["brand"], "pdbDevId": i + 1, "pdbVersion": "12.10.300.4000",
                 "pdbPath": f"brand-name-audio-software-{i:06d}/plug-in-with-a-long-product-name-{i:06d}",
                 "url": f"https://brand{i:06d}.example/products/plug-in-with-a-long-product-name-{i:06d}"}
                for i in range(n)]
    reported = [{"uid": p["uid"], "name": p["name"], "brand": p["brand"], "type": "effect",
                 "category": "Effect|Delay", "version": "11.9.200.3000", "format": "VST3",
                 "filename": f"Plug-in With A Long Product Name {i:06d}.vst3", "hidden": 0}
                for i, p in enumerate(products)]
    unknown = [dict(r, uid=f"{0x80000000 + i:08x}") for i, r in enumerate(reported)]

    with tempfile.TemporaryDirectory() as folder:
        data = Path(folder)
        source = Path(zarvo_standin.__file__).resolve().parent / "data"
        (data / "config.json").write_text((source / "config.json").read_text())
        (data / "accounts.json").write_text((source / "accounts.json").read_text())
        (data / "pdb.json").write_text(json.dumps({"brands": brands, "products": products}))
        service = zarvo_standin.Service(data)

    def session_of(user, password):
        answer = service.login({"user": user, "pass": password, "deviceId": "device"})
        credential = base64.b64encode(("device:" + answer["token"]).encode()).decode()
        return service.session_from_credential(credential)

    demo = session_of("demo", "demo-password")
    admin = session_of("admin", "admin-password")

    def sent_size(answer):
        return len(json.dumps(answer, indent=2, ensure_ascii=False).encode("utf-8"))

    # Entries that a developer creates for his own brand, as many as an answer of 1 MB holds.
    developer = session_of("dev", "dev-password")
    one = service.create(developer[0], {"os": "Linux", "products": [dict(reported[0], uid="f0000000", brand="Acme Audio")]})
    count = (1024 * 1024 - sent_size(one)) // (sent_size(one) - sent_size(dict(one, createPdbResult=[]))) + 1
    created = [dict(r, uid=f"{0xf0000001 + i:08x}", brand="Acme Audio") for i, r in enumerate(reported[1:count])]

    answers = {
        "configuration": copy.deepcopy(service.config),
        "login of a developer": service.login({"user": "dev", "pass": "dev-password", "deviceId": "device"}),
        "creation of entries": service.create(developer[0], {"os": "Linux", "products": created}),
        "sync, all known and newer": service.report(*demo, {"request": "all", "products": reported}),
        "sync, none known": service.report(*demo, {"request": "all", "products": unknown}),
        "update of all developers": service.report(*admin, {"request": "all", "products": reported,
                                                             "updateVersions": ["all"], "updateOSes": "Linux"}),
    }

    for name, answer in answers.items():
        # As the stand-in sends it (indent 2), and as a compact server would.
        sent = json.dumps(answer, indent=2, ensure_ascii=False).encode("utf-8")
        compact = json.dumps(answer, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        names, most, values = figures(answer)
        counts = (f"{len(answer['products'])} products, {len(answer['brands'])} brands: " if "brands" in answer
                  else f"{len(answer.get('createPdbResult', []))} entries: " if "createPdbResult" in answer else "")
        print(f"{name}: {counts}{len(sent):,} bytes as sent, {len(compact):,} bytes compact, "
              f"{names:,} distinct key names, at most {most:,} keys in one object, {values:,} values")

        if args.write:
            args.write.mkdir(parents=True, exist_ok=True)
            (args.write / (name.replace(",", "").replace(" ", "-") + ".json")).write_bytes(sent)


if __name__ == "__main__":
    main()
