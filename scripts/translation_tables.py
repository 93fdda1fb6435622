#!/usr/bin/env python3
"""Writes docs/translation-tables.md: what the end-to-end runs translate.

The tables come from the end-to-end cases and the tests that run them, so
they cannot drift from what is tested:

  * tests/golden/translation/<case>/input.<ext>: small programs of several
    source languages, translated into every target of
    tests/tools/test_crossprobe_translation_run.cpp, built and run;
  * tests/golden/go_translation/<case>/input.go: Go programs translated into
    every target of tests/tools/test_crossprobe_go_translate_run.cpp;
  * the known-failure tables of those two tests (the pairs they skip, with
    their reasons) and the Go forms that must fail with an error;
  * the build commands of tests/testing/program_run.h.

Usage:
  python3 scripts/translation_tables.py            write the file
  python3 scripts/translation_tables.py --check    exit 1 when the file is stale
  --output PATH                                     another file than docs/translation-tables.md

Standard library only. A test source whose tables no longer have the shape
read here stops the script with an error naming the file.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join("docs", "translation-tables.md")
TRANSLATION_RUN = "tests/tools/test_crossprobe_translation_run.cpp"
GO_RUN = "tests/tools/test_crossprobe_go_translate_run.cpp"
PROGRAM_RUN = "tests/testing/program_run.h"
TRANSLATION_CASES = "tests/golden/translation"
GO_CASES = "tests/golden/go_translation"

# The toolchains the end-to-end runs never find on this project's machines:
# their texts are produced and checked, not built.
NOT_BUILT_HERE = ("zig", "julia", "swift")

LANGUAGE_NAMES = {
    "r": "R", "python": "Python", "c": "C", "go": "Go", "java": "Java", "cpp": "C++",
    "kotlin": "Kotlin", "csharp": "C#", "rust": "Rust", "zig": "Zig", "julia": "Julia",
    "nim": "Nim", "swift": "Swift",
}

# Construct groups of the cases, by words of the case name: the first rule
# that matches names the group.
GROUPS = [
    ("recursion", ("recursion",)),
    ("prints and formats", ("print", "format", "digits", "float_shortest", "float_specials",
                            "float_whole", "stringer")),
    ("conditions", ("if_", "branch", "condition", "switch", "truth", "boolean", "ternary")),
    ("texts", ("text", "concat", "string")),
    ("lists", ("list", "vector", "sequence", "slice", "one_element", "several_values", "index",
               "tuple")),
    ("loops", ("loop", "for", "while", "range", "counting", "stepped", "leibniz")),
    ("functions", ("function", "lambda", "closure", "param", "default", "method", "result",
                   "builtin", "defer", "procedure")),
    ("declarations", ("declar", "const_", "reserved", "word_names", "same_line", "multiline")),
    ("arithmetic", ("division", "divide", "numeric", "number", "power", "integer", "fixed_width",
                    "float", "mean", "wrap")),
]
GROUP_ORDER = [name for name, _ in GROUPS] + ["other"]


class ShapeError(Exception):
    pass


def group_of(case):
    for name, words in GROUPS:
        if any(word in case for word in words):
            return name
    return "other"


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


# ---------------------------------------------------------------- C++ reading

TOKEN = re.compile(
    r'(?P<ws>\s+)|(?P<line>//[^\n]*)|(?P<block>/\*.*?\*/)|(?P<raw>R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")'
    r'|(?P<str>"(?:\\.|[^"\\\n])*")|(?P<chr>\'(?:\\.|[^\'\\\n])*\')|(?P<id>[A-Za-z_][A-Za-z_0-9]*)'
    r'|(?P<num>[0-9][0-9A-Za-z_.\']*)|(?P<op>::|->|.)',
    re.S)

ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0", "r": "\r"}


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def tokens(text):
    """(kind, value) pairs; adjacent string literals joined into one."""
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ws", "line", "block"):
            continue
        if kind == "raw":
            kind, value = "str", m.group("rawbody")
        elif kind == "str":
            value = unescape(m.group(kind)[1:-1])
        else:
            value = m.group(0)
        if kind == "str" and out and out[-1][0] == "str":
            out[-1] = ("str", out[-1][1] + value)
            continue
        out.append((kind, value))
    return out


def matching(toks, at):
    """The index of the bracket closing the one at `at`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    for i in range(at, len(toks)):
        kind, value = toks[i]
        if kind != "op":
            continue
        if value in pairs:
            stack.append(pairs[value])
        elif value in (")", "]", "}"):
            if not stack or stack.pop() != value:
                raise ShapeError("unbalanced brackets")
            if not stack:
                return i
    raise ShapeError("unbalanced brackets")


def split_items(toks, open_at):
    """The comma-separated items of the bracketed list opening at `open_at`."""
    close = matching(toks, open_at)
    items, start, i = [], open_at + 1, open_at + 1
    while i < close:
        kind, value = toks[i]
        if kind == "op" and value in ("(", "[", "{"):
            i = matching(toks, i) + 1
            continue
        if kind == "op" and value == ",":
            items.append(toks[start:i])
            start = i + 1
        i += 1
    if start < close:
        items.append(toks[start:close])
    return items


def find(toks, *seq, start=0):
    """The index of the first run of tokens with the values `seq`."""
    for i in range(start, len(toks) - len(seq) + 1):
        if all(toks[i + k][1] == seq[k] and toks[i + k][0] != "str" for k in range(len(seq))):
            return i
    raise ShapeError("no " + " ".join(seq))


def strings(toks):
    return [value for kind, value in toks if kind == "str"]


def function_body(toks, name):
    """The tokens of the body of the function `name` (first definition)."""
    i = find(toks, name, "(", ")")
    while toks[i][1] != "{":
        i += 1
    return toks[i:matching(toks, i) + 1]


def instantiated_targets(toks, suite):
    i = find(toks, "INSTANTIATE_TEST_SUITE_P")
    while toks[i + 4][1] != suite:
        i = find(toks, "INSTANTIATE_TEST_SUITE_P", start=i + 1)
    j = find(toks, "Values", start=i)
    return strings(toks[j:matching(toks, j + 1) + 1])


def group_list(body):
    """The {reason, pairs...} items of the `groups` initializer of a body."""
    i = find(body, "groups", "=", "{")
    return split_items(body, i + 2)


def evaluate_pairs(expr, helpers):
    """The pairs an expression of the groups tables names: calls of the
    helpers (by name: a function of the string and the list argument) and
    plain "<pair>" literals, anywhere in the expression."""
    pairs, i = [], 0
    while i < len(expr):
        kind, value = expr[i]
        if kind == "id" and value in helpers and i + 1 < len(expr) and expr[i + 1][1] == "(":
            close = matching(expr, i + 1)
            args = split_items(expr, i + 1)
            if len(args) != 2 or len(strings(args[0])) != 1:
                raise ShapeError("call of %s with other arguments than a text and a list" % value)
            pairs += helpers[value](strings(args[0])[0], strings(args[1]))
            i = close + 1
            continue
        if kind == "str":
            pairs.append(value)
        i += 1
    return pairs


def known_groups(body, helpers):
    out = []
    for item in group_list(body):
        if not item or item[0][1] != "{":
            raise ShapeError("a group that is not {reason, pairs}")
        parts = split_items(item, 0)
        if len(parts) < 2 or len(parts[0]) != 1 or parts[0][0][0] != "str":
            raise ShapeError("a group without its reason first")
        pairs = []
        for part in parts[1:]:
            pairs += evaluate_pairs(part, helpers)
        if not pairs:
            raise ShapeError("a group without pairs: " + parts[0][0][1][:60])
        out.append((parts[0][0][1], pairs))
    return out


def translation_run():
    rel = TRANSLATION_RUN
    try:
        toks = tokens(read(rel))
        i = find(toks, "kInputs", "[", "]", "=", "{")
        inputs = []
        for item in split_items(toks, i + 4):
            values = strings(item)
            if len(values) != 2:
                raise ShapeError("an input that is not {file, language}")
            inputs.append(tuple(values))
        if strings(function_body(toks, "NativeGoKnownFailures")):
            raise ShapeError("NativeGoKnownFailures lists pairs: teach scripts/translation_tables.py its form")

        def each(name, targets):
            return ["%s:%s" % (name, t) for t in targets]

        def both(name, targets):
            return each(name + "/input.r", targets) + each(name + "/input.py", targets)

        groups = known_groups(function_body(toks, "KnownFailures"), {"each": each, "both": both})
        targets = instantiated_targets(toks, "TranslatedPrograms")
    except ShapeError as e:
        raise ShapeError("%s: %s" % (rel, e))
    if not inputs or not groups or not targets:
        raise ShapeError("%s: no inputs, known failures or targets found" % rel)
    return inputs, groups, targets


def go_run():
    rel = GO_RUN
    try:
        toks = tokens(read(rel))

        def each(target, names):
            return ["%s:%s" % (n, target) for n in names]

        groups = known_groups(function_body(toks, "KnownFailures"), {"each": each})
        targets = instantiated_targets(toks, "TranslatedGoPrograms")
        i = find(toks, "UnwritableFormsFailVisibly")
        j = find(toks, "cases", "=", "{", start=i)
        refused = []
        for item in split_items(toks, j + 2):
            if not item or item[0][1] != "{":
                raise ShapeError("a refused form that is not {name, code, targets}")
            parts = split_items(item, 0)
            # {name, code, targets} or {name, code, targets, words the refusal names}
            if len(parts) not in (3, 4) or parts[0][0][0] != "str":
                raise ShapeError("a refused form that is not {name, code, targets}")
            refused.append((parts[0][0][1], strings(parts[2])))
    except ShapeError as e:
        raise ShapeError("%s: %s" % (rel, e))
    if not targets or not refused:
        raise ShapeError("%s: no targets or refused forms found" % rel)
    return groups, targets, refused


def build_commands():
    rel = PROGRAM_RUN
    try:
        toks = tokens(read(rel))
        i = find(toks, "Toolchains", "(", ")")
        j = find(toks, "table", "=", "{", start=i)
        # Named texts the commands are built from.
        constants = {}
        for i in range(len(toks) - 4):
            if toks[i][1] == "*" and toks[i + 2][1] == "=" and toks[i + 3][0] == "str":
                constants[toks[i + 1][1]] = toks[i + 3][1]

        def render(part):
            """A command expression as the text it builds: literals and named
            texts joined, a function called without arguments as the option
            its body gives (the linker option gold is chosen with, where it is
            installed), any other call as written."""
            text, i = "", 0
            while i < len(part):
                kind, value = part[i]
                if kind == "str":
                    text += value
                elif value == "std" and [v for _, v in part[i + 1:i + 4]] == ["::", "string", "("]:
                    close = matching(part, i + 3)
                    text += render(part[i + 4:close])
                    i = close
                elif value in constants:
                    text += constants[value]
                elif i + 1 < len(part) and part[i + 1][1] == "(":
                    close = matching(part, i + 1)
                    args = strings(part[i + 2:close])
                    if close == i + 2:
                        given = [v for v in strings(function_body(toks, value)) if v.startswith("-")]
                        text += given[0] if given else ""
                    else:
                        text += "%s(%s)" % (value, ", ".join('"%s"' % a for a in args))
                    i = close
                elif value != "+":
                    text += value
                i += 1
            return text

        # Named texts built from others: const std::string NAME = ...;
        for i in range(len(toks) - 5):
            if [v for _, v in toks[i:i + 3]] == ["std", "::", "string"] and toks[i + 4][1] == "=" \
                    and toks[i + 3][1] not in constants and (i == 0 or toks[i - 1][1] == "const"):
                end = i + 5
                while end < len(toks) and toks[end][1] != ";":
                    end += 1
                constants[toks[i + 3][1]] = render(toks[i + 5:end])

        out = []
        for item in split_items(toks, j + 2):
            # {target, {file, tool, command, ...}}: the batched forms (JVM,
            # C#, C++, Rust, Go) follow the command and are left out here.
            if len(item) < 4 or item[0][1] != "{" or item[1][0] != "str" or item[3][1] != "{":
                raise ShapeError("a toolchain that is not {target, {file, tool, command, ...}}")
            parts = split_items(item, 3)
            if len(parts) < 3 or len(strings(parts[0])) != 1 or len(strings(parts[1])) != 1:
                raise ShapeError("a toolchain that is not {target, {file, tool, command, ...}}")
            out.append((item[1][1], strings(parts[0])[0], strings(parts[1])[0], render(parts[2])))
    except ShapeError as e:
        raise ShapeError("%s: %s" % (rel, e))
    return out


def case_dirs(rel):
    root = os.path.join(ROOT, rel)
    return sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))


# ---------------------------------------------------------------- tables

def name_of(language):
    return LANGUAGE_NAMES.get(language, language)


def humane(case):
    return case.replace("_", " ")


def cell_list(targets):
    return ", ".join(targets)


class Reasons:
    """Reasons numbered in the order they are first cited."""

    def __init__(self):
        self.order = []

    def cite(self, reason):
        if reason not in self.order:
            self.order.append(reason)
        return "[%d]" % (self.order.index(reason) + 1)

    def lines(self):
        return ["%d. %s" % (n + 1, r) for n, r in enumerate(self.order)]


def skipped_cell(skips, reasons):
    """`skips`: target -> reason. Targets sharing a reason share a citation."""
    by_reason = {}
    for target, reason in skips.items():
        by_reason.setdefault(reason, []).append(target)
    parts = []
    for reason, targets in by_reason.items():
        parts.append("%s %s" % (cell_list(targets), reasons.cite(reason)))
    return "; ".join(parts)


def runs_cell(passing, targets):
    if len(passing) == len(targets):
        return "all %d" % len(targets)
    return "%d of %d" % (len(passing), len(targets))


def generate():
    inputs, groups, targets = translation_run()
    go_groups, go_targets, refused = go_run()
    commands = build_commands()

    known = {}
    for reason, pairs in groups:
        for pair in pairs:
            known[pair] = reason
    go_known = {}
    for reason, pairs in go_groups:
        for pair in pairs:
            go_known[pair] = reason

    def known_reason(name, target):
        return known.get("%s:%s" % (name, target)) or known.get("%s:*" % name)

    # Every pair of the runs: (source language, case, suite, target, reason or None).
    rows = {}  # language -> list of (case, suite, targets, skips)
    matrix = {}  # (language, target) -> [passing, listed]
    listed_names = set()
    for case in case_dirs(TRANSLATION_CASES):
        for file, language in inputs:
            if not os.path.exists(os.path.join(ROOT, TRANSLATION_CASES, case, file)):
                continue
            name = "%s/%s" % (case, file)
            listed_names.add(name)
            skips = {}
            for target in targets:
                reason = known_reason(name, target)
                cell = matrix.setdefault((language, target), [0, 0])
                cell[1] += 1
                if reason is None:
                    cell[0] += 1
                else:
                    skips[target] = reason
            rows.setdefault(language, []).append((case, TRANSLATION_CASES, targets, skips))
    for pair in known:
        if pair.rsplit(":", 1)[0] not in listed_names:
            raise ShapeError("%s: the known failure %s names no case" % (TRANSLATION_RUN, pair))
    go_cases = case_dirs(GO_CASES)
    for pair in go_known:
        if pair.rsplit(":", 1)[0] not in go_cases:
            raise ShapeError("%s: the known failure %s names no case" % (GO_RUN, pair))
    for case in go_cases:
        skips = {}
        for target in go_targets:
            reason = go_known.get("%s:%s" % (case, target))
            cell = matrix.setdefault(("go", target), [0, 0])
            cell[1] += 1
            if reason is None:
                cell[0] += 1
            else:
                skips[target] = reason
        rows.setdefault("go", []).append((case, GO_CASES, go_targets, skips))

    all_targets = list(targets) + [t for t in go_targets if t not in targets]
    sources = [language for _, language in inputs if language in rows]

    out = []
    w = out.append
    w("<!-- Generated by scripts/translation_tables.py from the end-to-end cases; do not edit."
      " Run `python3 scripts/translation_tables.py` after changing them. -->")
    w("")
    w("# Translation tables")
    w("")
    w("What the end-to-end runs translate. Each case is a small program (`%s/<case>/input.<ext>`,"
      " and for Go also `%s/<case>/input.go`) translated into every target, built and run;"
      " a pair passes when the program prints what the source prints. A pair that is refused or"
      " skipped is listed with its reason: most are deliberate refusals, where the translation fails"
      " with an error rather than give a program that does something else. On %s the translation"
      " is checked but not built: no toolchain is installed where the runs are made."
      % (TRANSLATION_CASES, GO_CASES, cell_list(NOT_BUILT_HERE)))
    w("")
    w("## Source x target")
    w("")
    w("Passing pairs / pairs run, per source and target. Targets marked * are translated and their"
      " texts checked, but not built here (no toolchain).")
    w("")
    w("| source | " + " | ".join(t + ("*" if t in NOT_BUILT_HERE else "") for t in all_targets) + " |")
    w("|---|" + "---|" * len(all_targets))
    for language in sources:
        cells = []
        for target in all_targets:
            cell = matrix.get((language, target))
            cells.append("-" if cell is None else "%d/%d" % (cell[0], cell[1]))
        w("| %s | %s |" % (name_of(language), " | ".join(cells)))
    w("")

    for language in sources:
        reasons = Reasons()
        w("## From %s" % name_of(language))
        w("")
        w("| Construct | Case | Passes on | Refused or skipped |")
        w("|---|---|---|---|")
        entries = sorted(rows[language], key=lambda r: (GROUP_ORDER.index(group_of(r[0])), r[1] != TRANSLATION_CASES, r[0]))
        for case, suite, run_targets, skips in entries:
            passing = [t for t in run_targets if t not in skips]
            label = "[%s](../%s/%s)" % (humane(case), suite, case)
            if language == "go" and suite == GO_CASES:
                label += " (Go suite)"
            w("| %s | %s | %s | %s |" % (group_of(case), label, runs_cell(passing, run_targets),
                                          skipped_cell(skips, reasons) or "-"))
        w("")
        if language == "go":
            w("Go programs of `%s` run on %s and must print the Go program's output byte for byte;"
              " the others run on every target." % (GO_CASES, cell_list(go_targets)))
            w("")
            w("Forms that must fail with an error (never a text that prints something else):")
            w("")
            w("| Form | Refused for |")
            w("|---|---|")
            for form, form_targets in refused:
                w("| %s | %s |" % (form, cell_list(form_targets)))
            w("")
        if reasons.order:
            w("Reasons:")
            w("")
            out.extend(reasons.lines())
            w("")

    w("## Building the translated texts")
    w("")
    w("The commands that build and run one target's text on its own (`%s`); the end-to-end runs build "
      "the Go, Rust, C++, Java, Kotlin and C# programs of a set in one compiler run each:" % PROGRAM_RUN)
    w("")
    w("| Target | File | Command |")
    w("|---|---|---|")
    for target, file, _tool, command in commands:
        w("| %s | `%s` | `%s` |" % (target, file, command.replace("|", "\\|")))
    w("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="exit 1 when the file differs from what it would be")
    parser.add_argument("--output", default=os.path.join(ROOT, DEFAULT_OUTPUT))
    args = parser.parse_args()
    try:
        text = generate()
    except (ShapeError, OSError) as e:
        print("translation_tables.py: %s" % e, file=sys.stderr)
        return 2
    if args.check:
        try:
            with open(args.output, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print("%s is stale: run python3 scripts/translation_tables.py" % args.output, file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
