#!/usr/bin/env python3
"""Lists the log lines in src/ that start with the name of another class than their own, and
exits with 1 when there are any.

A log line (DBG or Logger::writeToLog) whose text starts with "Name:" or "Name::", where Name
is a class of src/ (a source file is named after its class), names a class of the file it is
written in: the file's own class or one declared in it or its header.

    python3 scripts/check-log-names.py [repository root]
"""

import re
import sys
from pathlib import Path

LOG_LINE = re.compile(r'\b(?:DBG|writeToLog)\s*\(\s*"([A-Za-z_]\w*)::?')
DECLARED = re.compile(r"^\s*(?:class|struct)\s+(?:JUCE_API\s+)?(\w+)\b", re.M)


def main() -> int:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = Path(args[0]).resolve() if args else Path(__file__).resolve().parent.parent
    src = root / "src"

    sources = sorted(src.rglob("*.cpp"))
    classes = {p.stem for p in src.rglob("*") if p.suffix in (".h", ".cpp")}

    wrong = []
    for path in sources:
        text = path.read_text(errors="replace")
        own = {path.stem} | set(DECLARED.findall(text))
        header = path.with_suffix(".h")
        if header.is_file():
            own |= set(DECLARED.findall(header.read_text(errors="replace")))
        for number, line in enumerate(text.splitlines(), 1):
            for name in LOG_LINE.findall(line):
                if name in classes and name not in own:
                    wrong.append(f"{path.relative_to(src)}:{number} names {name}")

    print(f"{len(wrong)} log lines name another class than their own")
    for row in wrong:
        print(f"    {row}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
