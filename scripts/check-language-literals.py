#!/usr/bin/env python3
"""Refuses every comparison (== or !=) in src/ outside src/lang of a language
name with a string literal: a language is asked of the language table there
(LanguageNamed, IsLanguage, Info and the capability predicates). A literal
is a language name when data/languages.csv lists it as a language's name or
alias. A name of more than one letter is refused whatever it is compared
with; "c" and "r", which are also names in programs (R's c()), only when the
other side reads as a language (its name holds "lang", "source", "target",
"backend" or "frontend", or is an id or key). Prints each offending
comparison and exits 1 when there is one."""
import csv
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
TABLE = os.path.join(ROOT, "data", "languages.csv")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".def", ".inc")
OPERAND = r"[A-Za-z_]\w*(?:(?:\.|->|::)[A-Za-z_]\w*(?:\(\))?)*(?:\(\))?"
LANGUAGE_SIDE = re.compile(r"(?i)(lang|source|target|backend|frontend)|(?:^|\.|->|::)(id|key)$")


def language_names(path):
    names = set()
    with open(path, encoding="utf-8") as f:
        rows = csv.reader(line for line in f if not line.startswith("#"))
        header = next(rows)
        name_at, aliases_at = header.index("id"), header.index("aliases")
        for row in rows:
            if not row:
                continue
            names.add(row[name_at])
            names.update(alias for alias in row[aliases_at].split(";") if alias)
    return names


def comparisons(names):
    literal = r'"(%s)"' % "|".join(sorted(map(re.escape, names), key=len, reverse=True))
    return re.compile(r"(%s)\s*(?:==|!=)\s*%s|%s\s*(?:==|!=)\s*(%s)" % (OPERAND, literal, literal, OPERAND))


def strip_comments(text):
    """Comments blanked (line breaks kept), string literals left whole."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def main():
    pattern = comparisons(language_names(TABLE))
    failures = []
    src = os.path.join(ROOT, "src")
    for directory, subdirs, files in os.walk(src):
        subdirs.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, ROOT).replace(os.sep, "/")
            if rel.startswith("src/lang/") or not name.endswith(SOURCE_ENDINGS):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip_comments(f.read())
            for m in pattern.finditer(text):
                operand = m.group(1) or m.group(4)
                literal = m.group(2) or m.group(3)
                if len(literal) == 1 and not LANGUAGE_SIDE.search(operand):
                    continue
                line = text.count("\n", 0, m.start()) + 1
                failures.append(f'{rel}:{line}: {m.group(0)}: ask the language table, not the literal "{literal}"')
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} comparison(s) of a language name with a string literal", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
