#!/usr/bin/env python3
"""Checks every `#include "area/..."` in src/ and tools/ against the area table
src/layers.txt: a file may include its own area and the areas its area's row
reaches, nothing else. Prints each offending line and exits 1 when there is one."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
TABLE = os.path.join(ROOT, "src", "layers.txt")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".def", ".inc")


def read_table(path):
    reach = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            area, sep, uses = line.partition(":")
            if not sep or not re.fullmatch(r"[a-z_/]+", area):
                sys.exit(f"{path}:{number}: malformed row: {line}")
            below = set()
            for use in uses.split():
                if use not in reach:
                    sys.exit(f"{path}:{number}: {area} builds on {use}, which is not listed above it")
                below |= {use} | reach[use]
            reach[area] = below
    return reach


def area_of(path, areas):
    """The longest listed area that `path` lies in, or None."""
    best = None
    for area in areas:
        if path == area or path.startswith(area + "/"):
            if best is None or len(area) > len(best):
                best = area
    return best


def main():
    reach = read_table(TABLE)
    areas = set(reach)
    top_levels = {a.split("/")[0] for a in areas}
    faults = []
    for base in ("src", "tools"):
        for directory, subdirectories, files in os.walk(os.path.join(ROOT, base)):
            subdirectories.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(directory, name)
                rel = os.path.relpath(path, ROOT)
                if base == "tools":
                    own = "tools" if "tools" in areas else None
                else:
                    own = area_of(os.path.relpath(path, os.path.join(ROOT, "src")), areas)
                if own is None:
                    faults.append(f"{rel}: lies in no area of src/layers.txt")
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if target.split("/")[0] not in top_levels:
                            continue  # a file beside this one or outside src/
                        used = area_of(target, areas)
                        if used is None:
                            faults.append(f"{rel}:{number}: {line.strip()}: no area of src/layers.txt holds it")
                        elif used != own and used not in reach[own]:
                            faults.append(f"{rel}:{number}: {line.strip()}: area {own} may not use area {used}"
                                          " (src/layers.txt)")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
