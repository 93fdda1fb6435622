"""The feature basis: profile languages, generic and dialect feature weights,
node and relation needs of each feature, provenance digests."""

from decimal import ROUND_HALF_EVEN, Decimal

from .common import Raw, compact, inline, number_text, pretty, sha256_hex

MIN_WEIGHT = Decimal("0.000001")
STEP = Decimal("0.000001")


def weights_row(digits, floor):
    """Distributes 1 over the entries in proportion to the digits, as
    six-decimal numbers; a 0 digit gets `floor` (0 or one millionth). The last
    positive entry takes the rounding rest, so the decimal sum is exactly 1."""
    total = sum(digits)
    if total == 0:
        return [Decimal(0)] * len(digits)
    zeros = sum(1 for d in digits if d == 0)
    rest = Decimal(1) - floor * zeros
    out = []
    for d in digits:
        if d == 0:
            out.append(floor)
        else:
            out.append((rest * d / total).quantize(STEP, rounding=ROUND_HALF_EVEN))
    last = max(i for i, d in enumerate(digits) if d)
    out[last] += Decimal(1) - sum(out)
    return out


def dense(rows, cols, values):
    """A row-major Matrix; its Data is written one matrix row per line."""
    flat = [float(values[r][c]) if isinstance(values[r][c], Decimal) else values[r][c]
            for r in range(rows) for c in range(cols)]
    lines = [", ".join(number_text(x) for x in flat[r * cols:(r + 1) * cols]) for r in range(rows)]
    text = "[\n" + ",\n".join("        " + x for x in lines) + "\n      ]" if lines else "[]"
    return {"Rows": rows, "Cols": cols, "Data": Raw(text, flat)}


def build(src, provenance, failures):
    f = failures
    ax = src.axes
    langs = ax["languages"]
    features = [g["name"] for g in src.gen]
    dialects = [d["prefix"] + "::" + d["name"] for d in src.dialects]
    node_kinds = [k for k in src.lists["structural_kinds"] if k not in set(ax["node_kinds_excluded"])]
    relation_kinds = list(src.lists["relation_axes"])
    # language x feature
    lf = [[Decimal(0)] * len(features) for _ in langs]
    for li in range(len(langs)):
        digits = [g["importance"][li] if g["importance"] else 0 for g in src.gen]
        for c, w in enumerate(weights_row(digits, MIN_WEIGHT)):
            lf[li][c] = w
    # language x dialect feature
    ldf = [[Decimal(0)] * len(dialects) for _ in langs]
    observed = []
    for li, lang in enumerate(langs):
        blk = ax["dialect_block"].get(lang, "")
        observed.append(1 if blk else 0)
        if not blk:
            continue
        slot = ax["dialect_weight_slot"][lang]
        cols = [c for c, d in enumerate(src.dialects) if d["prefix"] == blk]
        digits = []
        for c in cols:
            imp = src.dialects[c]["importance"]
            digits.append(imp[slot] if slot < len(imp) else 0)
        f.check(sum(digits) > 0, "profile language %s has no dialect weight in block %s" % (lang, blk))
        for c, w in zip(cols, weights_row(digits, Decimal(0))):
            ldf[li][c] = w
    # feature x node kind, feature x relation kind
    fn = [[0] * len(node_kinds) for _ in features]
    fr = [[0] * len(relation_kinds) for _ in features]
    for r, g in enumerate(src.gen):
        if g["kind"] in node_kinds:
            fn[r][node_kinds.index(g["kind"])] = 1
        else:
            f.add("feature %s needs %s, which is no node kind of the feature basis" % (g["name"], g["kind"]))
        row = src.facets.get(g["facet"], {"relation_axes": []})
        for a in row["relation_axes"]:
            fr[r][relation_kinds.index(a)] = 1
    basis = {
        "schema": ax["schema"],
        "languages": inline(langs),
        "features": features,
        "language_feature": dense(len(langs), len(features), lf),
        "dialect_features": dialects,
        "language_dialect_feature": dense(len(langs), len(dialects), ldf),
        "dialect_observed": inline(observed),
        "node_kinds": node_kinds,
        "feature_node": dense(len(features), len(node_kinds), fn),
        "relation_kinds": relation_kinds,
        "feature_relation": dense(len(features), len(relation_kinds), fr),
        "provenance": provenance,
    }
    digest = sha256_hex(compact(basis))
    text = pretty({"basis": basis, "basis_sha256": digest}) + "\n"
    model = {"languages": langs, "features": features, "dialects": dialects, "node_kinds": node_kinds,
             "relation_kinds": relation_kinds, "lf": lf, "ldf": ldf, "observed": observed, "fn": fn, "fr": fr,
             "provenance": provenance}
    return text, digest, model


def check(src, m, failures):
    """The load check and the stated contents."""
    f = failures
    langs, feats, dials = m["languages"], m["features"], m["dialects"]
    f.check(langs == ["go", "python", "r", "rust", "clang_cpp", "kotlin", "java", "csharp", "c", "julia", "nim",
                      "swift"], "feature basis languages differ from the stated order")
    f.check(len(feats) == 98 and feats == sorted(feats) and len(set(feats)) == 98, "98 sorted distinct features")
    f.check(feats[:3] == ["abi_calling_convention", "allocation", "array_list"] and feats[-2:] == ["while", "yield"],
            "first and last features differ from the stated ones")
    for name in ("assignment", "call", "closure_lambda", "exception_try", "generic", "pattern", "pointer",
                 "task_async", "type_inference", "union_sum"):
        f.check(name in feats, "feature %s is missing" % name)
    f.check(len(dials) == 434 and len(set(dials)) == 434 and dials[0] == "clang_cpp::c_array_decay",
            "434 distinct dialect features starting with clang_cpp::c_array_decay")
    for prefix, n in (("kotlin", 82), ("java", 80), ("csharp", 78), ("rust", 78), ("clang_cpp", 74), ("r", 42)):
        got = sum(1 for d in dials if d.startswith(prefix + "::"))
        f.check(got == n, "%d dialect features of %s, not %d" % (got, prefix, n))
    nk = m["node_kinds"]
    f.check(len(nk) == 82 and nk == sorted(nk) and nk[:3] == ["ABIContract", "AggregateExpr", "Annotation"] and
            nk[-3:] == ["VariantTypeDecl", "Visibility", "YieldExpr"], "node kinds differ from the stated ones")
    rk = m["relation_kinds"]
    f.check(len(rk) == 23 and rk == sorted(rk) and rk[:3] == ["abi.graph", "annotation.graph", "binding.graph"] and
            rk[-2:] == ["scope.graph", "types.graph"] and
            all(x in rk for x in ("control.flow", "data.flow", "dialect.extension", "scope.binding")),
            "relation kinds differ from the stated ones")
    want_obs = {"r", "rust", "clang_cpp", "kotlin", "java", "csharp", "c", "nim", "swift"}
    f.check(m["observed"] == [1 if l in want_obs else 0 for l in langs], "dialect_observed differs")
    for li, lang in enumerate(langs):
        row = m["lf"][li]
        f.check(sum(row) == 1 and abs(sum(float(x) for x in row) - 1) <= 1e-9,
                "language_feature row %s does not sum to 1" % lang)
        f.check(min(row) >= MIN_WEIGHT, "language_feature row %s has a weight below one millionth" % lang)
        drow = m["ldf"][li]
        if m["observed"][li]:
            f.check(sum(drow) == 1 and abs(sum(float(x) for x in drow) - 1) <= 1e-9,
                    "dialect row %s does not sum to 1" % lang)
            blk = src.axes["dialect_block"][lang]
            f.check(all(x == 0 for x, d in zip(drow, m["dialects"]) if not d.startswith(blk + "::")),
                    "dialect row %s leaves its block" % lang)
        else:
            f.check(all(x == 0 for x in drow), "dialect row %s must be 0" % lang)
        for x in row + drow:
            f.check(number_text(float(x)) == format(x.normalize(), "f") or x == 0 or x == 1,
                    "weight %s does not round-trip as written" % x)
    for r, name in enumerate(feats):
        f.check(sum(m["fn"][r]) == 1, "feature %s needs %d node kinds" % (name, sum(m["fn"][r])))
        f.check(1 <= sum(m["fr"][r]) <= 4, "feature %s needs %d relation kinds" % (name, sum(m["fr"][r])))
    prov = m["provenance"]
    f.check(sorted(prov) == ["clang_cpp", "csharp", "go", "java", "kotlin", "python", "r", "rust"] and
            all(len(v) == 64 for v in prov.values()), "provenance must hold 8 digests")
