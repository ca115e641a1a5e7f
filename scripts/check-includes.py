#!/usr/bin/env python3
"""Lists the includes in src/ that run back up the layers, and exits with 1 when there are any.

The layers, from the bottom: data; system; scanner and web; ui (widgets, then dialogs, then
the feature folders, then view); the programs under src/apps. A folder includes its own
files and folders below it, never one above it nor one beside it on the same layer.
An include also runs back up when a class nested in another one (`class Owner::Part`)
includes its owner's header: a part calls its owner through callbacks it is given.

    python3 scripts/check-includes.py [--verbose] [repository root]
"""

import re
import sys
from pathlib import Path

# Folder (under src/, without the "zarvo/" prefix for the library) -> layer.
LAYERS = {
    "data": 0,
    "system": 1,
    "scanner": 2,
    "web": 2,
    "ui": 3,  # the flat folder before the feature folders; nothing is left in it since
    "ui/input": 3,
    "ui/widgets": 3,
    "ui/dialogs": 4,
    "ui/browser": 5,
    "ui/table": 5,
    "ui/report": 5,
    "ui/settings": 5,
    "ui/entryform": 5,
    "ui/login": 5,
    "ui/view": 6,
    "apps": 7,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path: Path, src: Path) -> str:
    relative = path.relative_to(src)
    parts = relative.parts
    if parts[0] == "apps":
        return "apps"
    if parts[0] != "zarvo":
        return parts[0]
    return "/".join(parts[1:-1])


def main() -> int:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    verbose = "--verbose" in sys.argv
    # Resolved, because the includes found are compared with it as resolved paths.
    root = Path(args[0]).resolve() if args else Path(__file__).resolve().parent.parent
    src = root / "src"

    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    includes = {}  # file -> [(line number, included file)]
    for path in files:
        found = []
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            for candidate in (src / name, path.parent / name):
                if candidate.is_file():
                    found.append((number, candidate.resolve()))
                    break
        includes[path.resolve()] = found

    nested = re.compile(r"\b(?:class|struct)\s+(\w+)::\w+|^\s*[\w:<>&*\s]*?\b(\w+)::\w+::~?\w+\s*\([^;\n]*$", re.M)

    def owners(path: Path) -> set:
        """The classes that the classes defined in this file are nested in."""
        text = path.read_text(errors="replace")
        return {a or b for a, b in nested.findall(text)}

    unknown, up, beside, cycles = set(), [], [], []
    for path, found in includes.items():
        source_folder = folder_of(path, src)
        owner_classes = owners(path)
        for number, target in found:
            target_folder = folder_of(target, src)
            where = f"{path.relative_to(src)}:{number} -> {target.relative_to(src)}"
            for folder in (source_folder, target_folder):
                if folder not in LAYERS:
                    unknown.add(folder)
            if source_folder in LAYERS and target_folder in LAYERS and source_folder != target_folder:
                if LAYERS[target_folder] > LAYERS[source_folder]:
                    up.append(where)
                elif LAYERS[target_folder] == LAYERS[source_folder]:
                    beside.append(where)
            if target.stem in owner_classes and target.stem != path.stem:
                cycles.append(where)

    for title, rows in (("runs up to a higher layer", up),
                        ("runs beside, to another folder of the same layer", beside),
                        ("runs from a nested class to its owner", cycles)):
        print(f"{len(rows)} includes {title}")
        for row in sorted(rows):
            print(f"    {row}")
    if unknown:
        print("folders without a layer (add them to LAYERS): " + ", ".join(sorted(unknown)))
    if verbose:
        print(f"{len(files)} files read")
    return 1 if (up or beside or cycles or unknown) else 0


if __name__ == "__main__":
    sys.exit(main())
