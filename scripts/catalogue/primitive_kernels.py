"""The kernel-class tables of the lowering vocabulary: the generic atomic
kernels, the v6 evidence kernel bindings and the v8 delta evidence kernel
bindings, read from data/catalogue/primitive_kernels.txt, checked against
every count and telling row known of them, and written as one X-macro list,
data/generated/primitive_kernels.def."""

import os
import re

SOURCE = "primitive_kernels.txt"
OUTPUT = "primitive_kernels.def"

SECTIONS = ["generic atomic kernels", "v6 evidence kernel bindings", "v8 delta evidence kernel bindings"]

KERNEL_CLASSES = ["BINARY", "SHIFT", "COMPARE", "LOGICAL_BINARY", "LOGICAL_UNARY", "LITERAL", "CONSTANT", "BINDING",
                  "CONTROL", "ITERATION", "REDUCE", "CALL", "COLLECTION", "ALLOCATION", "INDEX", "MEMBER", "MODULE",
                  "EXCEPTION", "CONVERSION", "ANNOTATION"]

GENERIC_TOTALS = {"BINARY": 20, "SHIFT": 4, "COMPARE": 12, "LOGICAL_BINARY": 4, "LOGICAL_UNARY": 1, "LITERAL": 1,
                  "CONSTANT": 1, "BINDING": 5, "CONTROL": 18, "ITERATION": 1, "REDUCE": 4, "CALL": 3,
                  "COLLECTION": 8, "ALLOCATION": 3, "INDEX": 2, "MEMBER": 1, "MODULE": 1, "EXCEPTION": 5,
                  "CONVERSION": 3, "ANNOTATION": 1}

V6_TOTALS = {"CALL": 176, "CONTROL": 93, "COLLECTION": 92, "MEMBER": 62, "BINARY": 47, "BINDING": 43,
             "CONVERSION": 37, "ITERATION": 26, "EXCEPTION": 23, "COMPARE": 12, "MODULE": 8, "LOGICAL_BINARY": 5,
             "LITERAL": 1}
# Prefix groups (the text before the first underscore) of seven ids or more;
# every other group has one to six ids and there are 170 of them.
V6_LARGE_PREFIXES = {"PERL": 83, "JS": 74, "FORTRAN": 59, "D": 20, "ADA": 19, "FILE": 14, "BITSTRING": 13,
                     "SOCKET": 13, "TYPE": 13, "DYNAMIC": 8, "PATH": 8, "PROCESS": 7}
V6_SMALL_GROUPS = 170
V6_PREFIX_KERNEL = {"ADA": "CONTROL", "FILE": "CALL", "SOCKET": "CALL", "PATH": "CALL", "PROCESS": "CALL",
                    "BITSTRING": "BINARY", "TYPE": "CONVERSION"}
V6_EXACT_KERNELS = {
    "LOGICAL_BINARY": {"COALESCE", "LOGICAL_NOT", "PERL_DEFINED_OR", "SHORT_AND", "SHORT_OR"},
    "MODULE": {"ANNOTATION_SETUP", "CONSTANT_LOOKUP", "CONSTANT_SET", "IMPORT", "INCLUDE_EVAL", "JS_MODULE_VAR_GET",
               "JS_MODULE_VAR_SET", "PERL_REQUIRE"},
    "LITERAL": {"UNBOXED_TUPLE"},
}
V6_ROWS = {"CONTAINS_TEST": "COMPARE", "EXACT_EQUAL": "COMPARE", "EXACT_NOT_EQUAL": "COMPARE",
           "IDENTITY_TEST": "COMPARE", "JS_ABSTRACT_EQUAL": "COMPARE", "JS_STRICT_EQUAL": "COMPARE",
           "PERL_SMARTMATCH": "COMPARE", "ACCESS_BEGIN": "BINDING", "ACCESS_END": "BINDING",
           "ZERO_EXTEND": "CONVERSION", "YIELD_FROM": "ITERATION", "ADA_ACCEPT_ENTRY": "CONTROL",
           "JS_CALL_PROPERTY": "CALL", "PERL_CHOMP": "CALL", "FORTRAN_DOT_PRODUCT": "BINARY"}

# Per prefix: total, kernel totals, and for the groups that carry a
# specification the family counts and the scope of each family.
V8_GROUPS = [
    ("LLVM_", 55, {"COLLECTION": 42, "REDUCE": 13},
     {"vector": 36, "vector_memory": 6, "vector_reduction": 13}),
    ("MLIR_", 254, {"COLLECTION": 75, "CONTROL": 67, "BINARY": 65, "CALL": 27, "BINDING": 10, "CONVERSION": 10},
     {"binding_memory": 10, "complex": 30, "gpu": 27, "quantization": 10, "shape": 20, "sparse_tensor": 31,
      "tensor": 24, "tensor_algebra": 35, "concurrency": 67}),
    ("STABLEHLO_", 102, {"BINARY": 51, "COLLECTION": 36, "CALL": 12, "CONTROL": 3},
     {"control": 3, "distributed": 10, "random": 2, "tensor_algebra": 7, "tensor_elementwise": 44, "tensor_ml": 36}),
    ("TOSA_", 69, {"COLLECTION": 55, "BINARY": 8, "REDUCE": 6},
     {"tensor_algebra": 8, "tensor_ml": 55, "tensor_reduction": 6}),
    ("AARCH64_", 145, {"COLLECTION": 135, "REDUCE": 10}, None),
    ("RVV_", 158, {"COLLECTION": 142, "REDUCE": 16}, None),
    ("X86_", 73, {"COLLECTION": 34, "CALL": 31, "CONTROL": 8}, None),
    ("HEXAGON_", 42, {"COLLECTION": 42}, None),
    ("BPF_", 24, {"CALL": 24}, None),
]
V8_TOTAL = 922
V8_SPEC_TOTAL = 480


def v8_scope(prefix, family):
    if prefix == "LLVM_":
        return "compiler_ir_semantic"
    if prefix == "MLIR_":
        return "parallel_ir_semantic" if family == "concurrency" else "compiler_ir_semantic"
    return "ml_ir_semantic"


V8_ROWS = {"AARCH64_SVE_ADDV": "REDUCE", "AARCH64_SVE_FMAXV": "REDUCE", "LLVM_VP_REDUCE_ADD": "REDUCE",
           "LLVM_VP_REDUCE_FMUL": "REDUCE", "MLIR_BUFFERIZATION_ALLOC": "BINDING",
           "MLIR_BUFFERIZATION_DEALLOC": "BINDING", "MLIR_QUANT_QUANTIZE_CAST": "CONVERSION",
           "MLIR_QUANT_DEQUANTIZE_CAST": "CONVERSION", "MLIR_COMPLEX_ADD": "BINARY", "MLIR_COMPLEX_ABS": "BINARY",
           "X86_ATOMIC_ADD_CC": "CONTROL", "X86_ATOMIC_BTS": "CONTROL", "X86_SHA1MSG1": "CALL",
           "X86_SHA256MSG2": "CALL", "X86_STMXCSR": "CALL"}

DERIVED_WITNESS_IDS = ["ALL", "AVERAGE2", "DOUBLE", "FILTER", "MEAN", "RMS"]
ORACLE_PLACEHOLDERS = {"UNMAPPED_ORACLE_SEMANTICS", "COMPILER_IMPLEMENTATION_DETAIL"}

ID_RE = re.compile(r"[A-Z0-9_:@]+")
GENERIC_RE = re.compile(r"^\| ([A-Z_]+) \((\d+)\) \| (.*) \|$")
V6_RE = re.compile(r"^- ([A-Z_]+) \((\d+)\): (.*)\.$")
V8_RE = re.compile(r"^- ([A-Z0-9]+_), (?:family ([a-z_]+), scope ([a-z_]+), )?([A-Z_]+) \((\d+)\): (.*)\.$")


def read_sections(path, failures):
    """{section: [lines]}; comment lines (#) and blank lines skipped."""
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            m = re.fullmatch(r"\[(.*)\]", line)
            if m:
                current = m.group(1)
                failures.check(current in SECTIONS and current not in sections,
                               "%s:%d: unknown or repeated section %r" % (SOURCE, n, current))
                sections[current] = []
                continue
            if failures.check(current is not None, "%s:%d: line outside a section" % (SOURCE, n)):
                sections[current].append((n, line))
    for s in SECTIONS:
        failures.check(s in sections, "%s: section [%s] is missing" % (SOURCE, s))
    return sections


def split_ids(text, where, failures):
    ids = [x.strip() for x in text.split(",")]
    for i in ids:
        failures.check(ID_RE.fullmatch(i) is not None, "%s: malformed id %r" % (where, i))
    return ids


def group_header_count(ids, n, where, failures):
    failures.check(len(ids) == int(n), "%s: header says %s ids, the group holds %d" % (where, n, len(ids)))
    failures.check(len(set(ids)) == len(ids), "%s: an id repeats within the group" % where)


def parse(lines, failures):
    generic, v6, v8 = [], [], []
    for n, line in lines.get(SECTIONS[0], []):
        where = "%s:%d" % (SOURCE, n)
        m = GENERIC_RE.match(line)
        if not failures.check(m is not None, "%s: not a generic kernel group header" % where):
            continue
        kernel, count, body = m.groups()
        ids = split_ids(body, where, failures)
        group_header_count(ids, count, where, failures)
        generic += [(i, kernel) for i in ids]
    for n, line in lines.get(SECTIONS[1], []):
        where = "%s:%d" % (SOURCE, n)
        m = V6_RE.match(line)
        if not failures.check(m is not None, "%s: not a v6 kernel group header" % where):
            continue
        kernel, count, body = m.groups()
        ids = split_ids(body, where, failures)
        group_header_count(ids, count, where, failures)
        failures.check(ids == sorted(ids), "%s: ids are not in byte order" % where)
        v6 += [(i, kernel) for i in ids]
    for n, line in lines.get(SECTIONS[2], []):
        where = "%s:%d" % (SOURCE, n)
        m = V8_RE.match(line)
        if not failures.check(m is not None, "%s: not a v8 group header" % where):
            continue
        prefix, family, scope, kernel, count, body = m.groups()
        ids = split_ids(body, where, failures)
        group_header_count(ids, count, where, failures)
        failures.check(ids == sorted(ids), "%s: ids are not in byte order" % where)
        for i in ids:
            failures.check(i.startswith(prefix), "%s: %s does not begin with %s" % (where, i, prefix))
        v8 += [(i, kernel, prefix, family or "", scope or "") for i in ids]
    return generic, v6, v8


def totals(rows, key):
    out = {}
    for r in rows:
        out[key(r)] = out.get(key(r), 0) + 1
    return out


def check(generic, v6, v8, oracle_ids, failures):
    f = failures
    # Generic atomic kernels.
    f.check(len(generic) == 98, "generic atomic kernels: %d ids, 98 expected" % len(generic))
    f.check(totals(generic, lambda r: r[1]) == GENERIC_TOTALS, "generic atomic kernels: kernel totals differ")
    f.check(sorted({r[1] for r in generic}) == sorted(KERNEL_CLASSES),
            "generic atomic kernels: the kernel classes differ from the twenty classes")
    gids = [r[0] for r in generic]
    f.check(len(set(gids)) == len(gids), "generic atomic kernels: an id repeats")
    f.check(sorted(gids)[:3] == ["@", "ADD", "AGGREGATE"], "generic atomic kernels: byte order must begin @, ADD, "
                                                           "AGGREGATE")
    # v6.
    f.check(len(v6) == 625, "v6 bindings: %d ids, 625 expected" % len(v6))
    f.check(totals(v6, lambda r: r[1]) == V6_TOTALS, "v6 bindings: kernel totals differ")
    prefixes = totals(v6, lambda r: r[0].split("_", 1)[0])
    for p, n in V6_LARGE_PREFIXES.items():
        f.check(prefixes.get(p) == n, "v6 bindings: prefix group %s has %s ids, %d expected"
                % (p, prefixes.get(p), n))
    small = {p: n for p, n in prefixes.items() if p not in V6_LARGE_PREFIXES}
    f.check(len(small) == V6_SMALL_GROUPS, "v6 bindings: %d smaller prefix groups, %d expected"
            % (len(small), V6_SMALL_GROUPS))
    f.check(all(1 <= n <= 6 for n in small.values()), "v6 bindings: a smaller prefix group exceeds six ids")
    v6k = dict((r[0], r[1]) for r in v6)
    for i, k in v6k.items():
        p = i.split("_", 1)[0]
        if p in V6_PREFIX_KERNEL and "_" in i:
            f.check(k == V6_PREFIX_KERNEL[p], "v6 bindings: %s must be %s" % (i, V6_PREFIX_KERNEL[p]))
    for k, ids in V6_EXACT_KERNELS.items():
        f.check({i for i, kk in v6k.items() if kk == k} == ids, "v6 bindings: the %s ids differ" % k)
    for i, k in V6_ROWS.items():
        f.check(v6k.get(i) == k, "v6 bindings: %s must be %s" % (i, k))
    # v8.
    f.check(len(v8) == V8_TOTAL, "v8 bindings: %d ids, %d expected" % (len(v8), V8_TOTAL))
    by_prefix = {}
    for r in v8:
        by_prefix.setdefault(r[2], []).append(r)
    f.check(list(by_prefix) == [g[0] for g in V8_GROUPS], "v8 bindings: prefix groups differ or are out of order")
    spec_rows = 0
    for prefix, n, kernels, families in V8_GROUPS:
        rows = by_prefix.get(prefix, [])
        f.check(len(rows) == n, "v8 bindings: %s has %d ids, %d expected" % (prefix, len(rows), n))
        f.check(totals(rows, lambda r: r[1]) == kernels, "v8 bindings: kernel totals of %s differ" % prefix)
        if families is None:
            f.check(all(r[3] == "" and r[4] == "" for r in rows),
                    "v8 bindings: %s carries no specification, so no family or scope" % prefix)
            continue
        spec_rows += len(rows)
        f.check(totals(rows, lambda r: r[3]) == families, "v8 bindings: family totals of %s differ" % prefix)
        for r in rows:
            f.check(r[4] == v8_scope(prefix, r[3]), "v8 bindings: %s has scope %s" % (r[0], r[4]))
    f.check(spec_rows == V8_SPEC_TOTAL, "v8 bindings: %d rows carry a specification, %d expected"
            % (spec_rows, V8_SPEC_TOTAL))
    v8k = dict((r[0], r[1]) for r in v8)
    for i, k in V8_ROWS.items():
        f.check(v8k.get(i) == k, "v8 bindings: %s must be %s" % (i, k))
    for r in v8:
        f.check(r[1] in KERNEL_CLASSES, "v8 bindings: %s has unknown kernel %s" % (r[0], r[1]))
    # Across tables.
    seen = {}
    for table, ids in [("generic", gids), ("v6", [r[0] for r in v6]), ("v8", [r[0] for r in v8]),
                       ("derived witness", DERIVED_WITNESS_IDS)]:
        for i in ids:
            f.check(i not in seen or seen[i] == table, "id %s is in the %s and the %s tables"
                    % (i, seen.get(i), table))
            seen.setdefault(i, table)
    f.check(len(v6k) == len(v6) and len(v8k) == len(v8), "an evidence id repeats within its table")
    f.check(6 + 98 + 625 + V8_SPEC_TOTAL == 1209, "the specification list would not hold 1,209 ids")
    generic_set = set(gids)
    for i in oracle_ids:
        f.check(i in generic_set, "oracle primitive %s has no generic atomic kernel" % i)


def oracle_primitive_ids(src):
    ids = []
    for r in src.oracle:
        p = r["canonical_primitive"].strip()
        if p and p not in ORACLE_PLACEHOLDERS and p not in ids:
            ids.append(p)
    return ids


def build(src, failures):
    """Returns (file name, text)."""
    sections = read_sections(os.path.join(src.dir, SOURCE), failures)
    generic, v6, v8 = parse(sections, failures)
    check(generic, v6, v8, oracle_primitive_ids(src), failures)
    lines = [
        "// Generated by scripts/gen_catalogues.py from data/catalogue/%s; do not edit." % SOURCE,
        "// The kernel-class tables of the lowering vocabulary, each in ascending byte order of its ids:",
        "//   QM_GENERIC_KERNEL(\"id\", \"kernel\")                      %d generic atomic primitives" % len(generic),
        "//   QM_V6_KERNEL(\"id\", \"kernel\")                           %d v6 evidence primitives" % len(v6),
        "//   QM_V8_KERNEL(\"id\", \"kernel\", \"family\", \"scope\")      %d v8 compiler-IR operations "
        "(family and scope empty where no specification exists)" % len(v8),
        "#ifndef QM_GENERIC_KERNEL",
        "#define QM_GENERIC_KERNEL(id, kernel)",
        "#endif",
        "#ifndef QM_V6_KERNEL",
        "#define QM_V6_KERNEL(id, kernel)",
        "#endif",
        "#ifndef QM_V8_KERNEL",
        "#define QM_V8_KERNEL(id, kernel, family, scope)",
        "#endif",
    ]
    for i, k in sorted(generic):
        lines.append('QM_GENERIC_KERNEL("%s", "%s")' % (i, k))
    for i, k in sorted(v6):
        lines.append('QM_V6_KERNEL("%s", "%s")' % (i, k))
    for i, k, _, fam, scope in sorted(v8):
        lines.append('QM_V8_KERNEL("%s", "%s", "%s", "%s")' % (i, k, fam, scope))
    lines += ["#undef QM_GENERIC_KERNEL", "#undef QM_V6_KERNEL", "#undef QM_V8_KERNEL"]
    return OUTPUT, "\n".join(lines) + "\n"
