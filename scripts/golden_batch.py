#!/usr/bin/env python3
"""Writes one batch of requests over every golden input: each input translated
into every target, and read in the modes that report on the parsed program
(semantic, canonical, analyze, fanout, semantic-document).

Two builds of crossprobe answer the same batch byte for byte when a change
keeps their behaviour; compare them with scripts/compare-builds.sh.
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXTENSIONS = {
    ".c": "c", ".cpp": "cpp", ".cs": "csharp", ".go": "go", ".java": "java",
    ".kt": "kotlin", ".py": "python", ".r": "r", ".rs": "rust",
}
TARGETS = ["r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim",
           "csharp", "java", "kotlin", "swift"]
MODES = ["semantic", "canonical", "analyze", "fanout", "semantic-document"]


def main() -> int:
    batch = []
    inputs = sorted(p for p in (ROOT / "tests" / "golden").rglob("input.*")
                    if p.suffix.lower() in EXTENSIONS)
    for path in inputs:
        source = EXTENSIONS[path.suffix.lower()]
        code = path.read_text(encoding="utf-8")
        name = str(path.relative_to(ROOT / "tests" / "golden"))
        for target in TARGETS:
            batch.append({"id": f"{name}>{target}", "source": source, "target": target, "code": code})
        for mode in MODES:
            batch.append({"id": f"{name}:{mode}", "source": source, "mode": mode, "code": code})
    json.dump(batch, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
