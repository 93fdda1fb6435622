"""The language table: data/languages.csv -> data/generated/languages.def, the
X-macro list behind lang/language.h."""

import os
import re

from catalogue.common import read_csv, split_list

COLUMNS = ["id", "enumerator", "aliases", "extensions", "registry_order", "matrix_order", "capabilities",
           "dialects", "hash_comment", "block_comment", "slash_comment", "grammar", "checker_tool",
           "checker_fallback", "checker_args", "checker_file", "profile", "profile_aliases", "whole_float_digits",
           "true_word", "false_word", "traits", "package_source", "package_extensions"]
LANGUAGE_COUNT = 13


def c_string(text):
    if any(c in text for c in '"\\\n') or not text.isprintable():
        raise ValueError("unsupported character in %r" % text)
    return '"%s"' % text


def c_list(items):
    return "(" + ", ".join(c_string(x) for x in items) + ")"


def build(root, failures):
    """Returns the text of languages.def; failures are added to `failures`."""
    path = os.path.join(root, "data", "languages.csv")
    rows = read_csv(path)
    failures.check(len(rows) == LANGUAGE_COUNT, "languages.csv: %d rows, want %d" % (len(rows), LANGUAGE_COUNT))
    if rows:
        failures.check(list(rows[0].keys()) == COLUMNS, "languages.csv: columns differ from %s" % COLUMNS)
    seen_names = {}
    matrix = []
    lines = []
    for position, row in enumerate(rows):
        lid = row.get("id", "")
        where = "languages.csv row %s" % lid
        failures.check(re.fullmatch(r"[a-z][a-z0-9_]*", lid) is not None, "%s: bad id" % where)
        failures.check(re.fullmatch(r"[A-Z][A-Za-z0-9]*", row["enumerator"]) is not None,
                       "%s: bad enumerator" % where)
        failures.check(row["registry_order"] == str(position),
                       "%s: registry_order %s, but the row is at %d" % (where, row["registry_order"], position))
        matrix.append(row["matrix_order"])
        aliases = split_list(row["aliases"])
        failures.check(lid in aliases, "%s: the id is not among its aliases" % where)
        for name in aliases:
            failures.check(name not in seen_names, "%s: alias %s also names %s" % (where, name,
                                                                                 seen_names.get(name)))
            seen_names[name] = lid
        for flag in ("hash_comment", "block_comment", "slash_comment", "whole_float_digits"):
            failures.check(row[flag] in ("0", "1"), "%s: %s must be 0 or 1" % (where, flag))
        grammar = split_list(row["grammar"])
        # An axis name lang/grammar_axes.def does not list fails to compile.
        for axis in grammar:
            failures.check(re.fullmatch(r"[A-Z][A-Za-z]*", axis) is not None, "%s: bad grammar axis %s" % (where, axis))
        failures.check(len(set(grammar)) == len(grammar), "%s: a grammar axis is listed twice" % where)
        failures.check(bool(row["checker_tool"]) == bool(row["checker_file"]),
                       "%s: a checker needs a file name and a file name a checker" % where)
        failures.check(bool(row["true_word"]) == bool(row["false_word"]),
                       "%s: a language writes both truth values as words or neither" % where)
        traits = split_list(row["traits"])
        # A trait lang/language_traits.def does not list fails to compile.
        for trait in traits:
            failures.check(re.fullmatch(r"[A-Z][A-Za-z]*", trait) is not None, "%s: bad trait %s" % (where, trait))
        failures.check(len(set(traits)) == len(traits), "%s: a trait is listed twice" % where)
        failures.check(re.fullmatch(r"[a-z]*", row["package_source"]) is not None,
                       "%s: bad package source %s" % (where, row["package_source"]))
        package_extensions = split_list(row["package_extensions"])
        for ext in package_extensions:
            failures.check(re.fullmatch(r"\.[a-z0-9]+", ext) is not None,
                           "%s: package extension %s is not a lower-case extension" % (where, ext))
        args = split_list(row["checker_args"])
        failures.check(not row["checker_tool"] or "{file}" in args,
                       "%s: the checker's arguments do not name {file}" % where)
        grammar_expr = " | ".join("QM_GRAMMAR(%s)" % a for a in grammar) or "0"
        traits_expr = " | ".join("QM_TRAIT(%s)" % t for t in traits) or "0"
        try:
            lines.append("QM_LANGUAGE(%s, %s, %s, %s,\n            %s, %s,\n            %s, %s,\n"
                         "            %s, %s, %s, (%s),\n            %s, %s, %s, %s,\n            %s, %s, %s, %s, %s,\n            (%s), %s, %s)" % (
                             row["enumerator"], c_string(lid), row["registry_order"], row["matrix_order"],
                             c_list(aliases), c_list(split_list(row["extensions"])),
                             c_list(split_list(row["capabilities"])), c_list(split_list(row["dialects"])),
                             row["hash_comment"], row["block_comment"], row["slash_comment"], grammar_expr,
                             c_string(row["checker_tool"]), c_string(row["checker_fallback"]), c_list(args),
                             c_string(row["checker_file"]), c_string(row["profile"]),
                             c_list(split_list(row["profile_aliases"])), row["whole_float_digits"],
                             c_string(row["true_word"]), c_string(row["false_word"]), traits_expr,
                             c_string(row["package_source"]), c_list(package_extensions)))
        except ValueError as e:
            failures.add("%s: %s" % (where, e))
    failures.check(sorted(matrix, key=lambda x: int(x) if x.isdigit() else -1) ==
                   [str(i) for i in range(len(rows))], "languages.csv: matrix_order is not a permutation")
    header = [
        "// Generated by scripts/gen_catalogues.py from data/languages.csv; do not edit.",
        "// One QM_LANGUAGE per language, in registry order:",
        "//   QM_LANGUAGE(enumerator, id, registry_order, matrix_order,",
        "//               (aliases...), (extensions...),",
        "//               (capabilities...), (dialects...),",
        "//               hash_comment, block_comment, slash_comment, (QM_GRAMMAR(axis) | ...),",
        "//               checker_tool, checker_fallback, (checker_args...), checker_file,",
        "//               profile, (profile_aliases...), whole_float_digits, true_word, false_word,",
        "//               (QM_TRAIT(trait) | ...), package_source, (package_extensions...))",
    ]
    return "\n".join(header + lines) + "\n"
