"""The UAST basis catalogue: label lists, the fourteen sparse matrices, the
digest, and the invariants the rest of crossprobe relies on."""

import math

from .common import Raw, compact, inline, pretty, sha256_hex

SCHEMA = "quillmorph.universal-ast-basis.v1"
SIZES = {"features": 553, "facets": 334, "structural_kinds": 109, "semantic_axes": 44, "relation_axes": 23,
         "concrete_relations": 55, "fields": 57, "layers": 17, "languages": 12}
OPERATIONAL = ["data.operand", "evaluation.before", "operation.kind"]


def coo(rows, cols, cells):
    """A COO matrix object; `cells` maps (row, col) to a non-zero value."""
    entries = [inline([r, c, cells[(r, c)]]) for (r, c) in sorted(cells)]
    return {"rows": rows, "cols": cols, "storage": "coo", "entries": entries}


def build(src, failures):
    """Returns (basis dict, text, digest, model) where model keeps the
    derived sets for the checks and the other catalogues."""
    L = src.lists
    f = failures
    features = src.uast_features()
    feature_labels = [x[0] for x in features]
    facets = ["UASF_%04d" % (i + 1) for i in range(SIZES["facets"])]
    f.check(src.facet_list == facets, "uast_facets.csv: facets must run UASF_0001 to UASF_0334 in order")
    fidx = {x: i for i, x in enumerate(facets)}
    idx = {name: {x: i for i, x in enumerate(L[name])} for name in
           ("semantic_axes", "relation_axes", "layers", "concrete_relations", "fields", "structural_kinds",
            "languages")}

    def pos(listname, label, where):
        i = idx[listname].get(label)
        if i is None:
            f.add("%s: %r is not in %s" % (where, label, listname))
        return i

    def mark(cells, row, labels, listname, where):
        """Sets cell (row, position in `listname`) to 1 for every label."""
        for label in labels:
            j = pos(listname, label, where)
            if j is not None:
                cells[(row, j)] = 1

    m = {}
    # feature_facet and feature_signature
    ff, fs = {}, {}
    facet_features = {x: [] for x in facets}
    for r, (label, facet, group) in enumerate(features):
        c = fidx.get(facet)
        if c is None:
            f.add("feature %s: unknown facet %r" % (label, facet))
            continue
        ff[(r, c)] = 1
        facet_features[facet].append((label, group))
    fa, fra, fl, fcr, ffd = {}, {}, {}, {}, {}
    for i, facet in enumerate(facets):
        row = src.facets.get(facet)
        if row is None:
            continue
        mark(fa, i, row["semantic_axes"], "semantic_axes", facet)
        mark(fra, i, row["relation_axes"], "relation_axes", facet)
        mark(fl, i, row["layers"], "layers", facet)
        mark(fcr, i, row["relations"], "concrete_relations", facet)
        mark(ffd, i, row["fields"], "fields", facet)
    nsem = SIZES["semantic_axes"]
    for (r, c) in ff:
        for (i, j) in fa:
            if i == c:
                fs[(r, j)] = 1
        for (i, j) in fra:
            if i == c:
                fs[(r, nsem + j)] = 1
    # structural rows
    sl, scr, sf, sfs = {}, {}, {}, {}
    for k, kind in enumerate(L["structural_kinds"]):
        row = src.kinds.get(kind)
        if row is None:
            continue
        mark(sl, k, row["layers"], "layers", kind)
        mark(scr, k, row["relations"], "concrete_relations", kind)
        mark(sf, k, row["fields"], "fields", kind)
        for facet, value in row["seeds"]:
            j = fidx.get(facet)
            if j is None:
                f.add("%s: unknown seed facet %r" % (kind, facet))
            else:
                sfs[(k, j)] = value
    # coverage and language_facet
    prof = src.axes["uast_profile_language"]
    block = src.axes["dialect_block"]
    lf, cl, cu = {}, {}, {}
    for li, lang in enumerate(L["languages"]):
        p = prof.get(lang, lang)
        for i, facet in enumerate(facets):
            feats = facet_features[facet]
            if not feats:
                continue
            covered = 0
            for _, group in feats:
                if group == "generic" or (group == "go" and p == "go") or (group not in ("generic", "go") and
                                                                          block.get(p) == group):
                    covered += 1
            if covered:
                share = covered / len(feats)
                cu[(li, i)] = share
                cl[(li, i)] = share
                lf[(li, i)] = 1
    nf, nfa, nk, nl = len(feature_labels), len(facets), len(L["structural_kinds"]), len(L["languages"])
    m["feature_facet"] = coo(nf, nfa, ff)
    m["feature_signature"] = coo(nf, nsem + SIZES["relation_axes"], fs)
    m["facet_axis"] = coo(nfa, nsem, fa)
    m["facet_relation_axis"] = coo(nfa, SIZES["relation_axes"], fra)
    m["language_facet"] = coo(nl, nfa, lf)
    m["coverage_lower"] = coo(nl, nfa, cl)
    m["coverage_upper"] = coo(nl, nfa, cu)
    m["structural_facet_seed"] = coo(nk, nfa, sfs)
    m["facet_layer"] = coo(nfa, len(L["layers"]), fl)
    m["structural_layer"] = coo(nk, len(L["layers"]), sl)
    m["facet_concrete_relation"] = coo(nfa, len(L["concrete_relations"]), fcr)
    m["structural_concrete_relation"] = coo(nk, len(L["concrete_relations"]), scr)
    m["facet_field"] = coo(nfa, len(L["fields"]), ffd)
    m["structural_field"] = coo(nk, len(L["fields"]), sf)

    basis = {"schema": SCHEMA, "features": feature_labels, "facets": facets}
    for key in ("semantic_axes", "relation_axes", "languages", "structural_kinds", "concrete_relations", "fields",
                "layers", "global_relations", "crosswalk_fields"):
        basis[key] = list(L[key])
    basis.update(m)
    digest = sha256_hex(compact(basis))
    text = pretty({"basis": basis, "basis_sha256": digest}) + "\n"
    model = {"facet_features": facet_features, "cells": {
        "feature_facet": ff, "facet_axis": fa, "facet_relation_axis": fra, "language_facet": lf,
        "coverage_lower": cl, "coverage_upper": cu, "structural_facet_seed": sfs, "structural_layer": sl,
        "facet_concrete_relation": fcr, "structural_concrete_relation": scr, "facet_field": ffd,
        "structural_field": sf, "feature_signature": fs}}
    return basis, text, digest, model


def validate(basis, failures):
    """The load-time check of crossprobe, step by step."""
    f = failures
    b = basis
    dims_ok = b["schema"] == SCHEMA and all(len(b[k]) == n for k, n in SIZES.items()) \
        and len(b["global_relations"]) >= 1 and len(b["crosswalk_fields"]) >= 1
    if not f.check(dims_ok, "basis: dimensions differ from the v1 contract"):
        return
    for k in ("features", "facets", "semantic_axes", "relation_axes", "languages", "structural_kinds",
              "concrete_relations", "fields", "layers", "global_relations", "crosswalk_fields"):
        if not f.check(all(b[k]) and len(set(b[k])) == len(b[k]), "basis: labels of %s are not unique" % k):
            return
    for i, x in enumerate(b["facets"]):
        if not f.check(x == "UASF_%04d" % (i + 1), "basis: facet %d is %s" % (i + 1, x)):
            return
    for g in b["global_relations"]:
        f.check(g in b["concrete_relations"], "basis: global relation %s is not a concrete relation" % g)
    for c in b["crosswalk_fields"]:
        f.check(c in b["fields"], "basis: crosswalk field %s is not a field" % c)
    nl = len(b["languages"])
    dims = {"feature_facet": (553, 334), "feature_signature": (553, 67), "facet_axis": (334, 44),
            "facet_relation_axis": (334, 23), "language_facet": (nl, 334), "coverage_lower": (nl, 334),
            "coverage_upper": (nl, 334), "structural_facet_seed": (109, 334), "facet_layer": (334, 17),
            "structural_layer": (109, 17), "facet_concrete_relation": (334, 55),
            "structural_concrete_relation": (109, 55), "facet_field": (334, 57), "structural_field": (109, 57)}
    for k, (r, c) in dims.items():
        f.check(b[k]["rows"] == r and b[k]["cols"] == c, "basis: %s is not %dx%d" % (k, r, c))


def check_facts(src, basis, model, failures):
    """The stated facts, the applicability rule and the coverage counts."""
    f = failures
    L = src.lists
    cells = model["cells"]
    kinds = L["structural_kinds"]
    facets = basis["facets"]
    fields = L["fields"]
    rels = L["concrete_relations"]
    crosswalk = set(L["crosswalk_fields"])

    # Every facet has a feature; signatures distinct; axis counts.
    sigs = {}
    for i, facet in enumerate(facets):
        feats = model["facet_features"][facet]
        f.check(feats, "facet %s has no feature" % facet)
        row = src.facets[facet]
        f.check(1 <= len(row["semantic_axes"]) <= 3, "facet %s needs 1 to 3 semantic axes" % facet)
        f.check(1 <= len(row["relation_axes"]) <= 4, "facet %s needs 1 to 4 relation axes" % facet)
        sig = (tuple(sorted(j for (r, j) in cells["facet_axis"] if r == i)),
               tuple(sorted(j for (r, j) in cells["facet_relation_axis"] if r == i)))
        if sig in sigs:
            f.add("facets %s and %s have equal signatures" % (sigs[sig], facet))
        sigs[sig] = facet
    # The load check's signature quotient (counts columns 0..66).
    table = {}
    for (r, c) in sorted(cells["feature_facet"]):
        s = "".join(",%d" % j for j in sorted(j for (rr, j) in cells["feature_signature"] if rr == r))
        if table.setdefault(s, c) != c:
            f.add("equal feature signatures split across facets (feature row %d)" % r)
    f.check(len(table) == 334, "the facet quotient has %d classes, not 334" % len(table))

    # Seeds.
    seeded = set()
    seeds_of = {}
    for k, kind in enumerate(kinds):
        s = [(j, v) for (r, j), v in cells["structural_facet_seed"].items() if r == k]
        seeds_of[kind] = sorted(j for j, _ in s)
        f.check(1 <= len(s) <= 4, "%s seeds %d facets, not 1 to 4" % (kind, len(s)))
        for j, v in s:
            f.check(v in (1, 2, 4, 5), "%s seeds %s with value %r" % (kind, facets[j], v))
            seeded.add(j)
    f.check(len(seeded) == 76, "%d facets are seeded, not 76" % len(seeded))
    f.check(seeds_of["Scope"] == [50], "Scope must seed exactly UASF_0051")
    f.check(seeds_of["CallExpr"] == [220], "CallExpr must seed exactly UASF_0221")
    for feat in src.gen + src.go:
        k = kinds.index(feat["kind"]) if feat["kind"] in kinds else None
        f.check(k is not None and facets.index(feat["facet"]) in seeds_of[feat["kind"]],
                "feature %s: facet %s is not seeded by %s" % (feat["name"], feat["facet"], feat["kind"]))
    for dfeat in src.dialects:
        f.check(facets.index(dfeat["facet"]) not in seeded,
                "dialect feature %s sits in seeded facet %s" % (dfeat["name"], dfeat["facet"]))

    def row_names(matrix, r, labels):
        return [labels[j] for j in sorted(j for (rr, j) in cells[matrix] if rr == r)]

    # Telling rows.
    ci, si = kinds.index("CallExpr"), kinds.index("Scope")
    expect = {
        ("CallExpr", "structural_field"): ["id", "kind", "source_span", "semantic_facets", "attributes", "extensions",
                                           "operation", "value", "operands", "results", "callee", "arguments",
                                           "effects", "evaluation_order"],
        ("CallExpr", "structural_concrete_relation"): ["call.calls", "data.def_use", "data.operand", "data.result",
                                                       "effect.has", "evaluation.before", "operation.kind"],
        ("CallExpr", "structural_layer"): ["structure.expression", "data.flow", "evaluation"],
        ("Scope", "structural_field"): ["id", "kind", "source_span", "semantic_facets", "attributes", "extensions",
                                        "scope_id", "binding_refs"],
        ("Scope", "structural_concrete_relation"): ["scope.parent"],
        ("Scope", "structural_layer"): ["binding.scope"],
    }
    labels = {"structural_field": fields, "structural_concrete_relation": rels, "structural_layer": L["layers"]}
    for (kind, matrix), want in expect.items():
        got = row_names(matrix, kinds.index(kind), labels[matrix])
        f.check(sorted(got) == sorted(want), "%s %s row is %s" % (kind, matrix, got))

    def mask(kind, facet_rows):
        on = set(crosswalk) | set(row_names("structural_field", kinds.index(kind), fields))
        for j in facet_rows:
            on |= set(row_names("facet_field", j, fields))
        return [x for x in fields if x in on]

    f.check(len(mask("Scope", [])) == 31, "Scope mask without facets has %d names, not 31" % len(mask("Scope", [])))
    f.check(len(mask("CallExpr", [])) == 32, "CallExpr mask without facets has %d names, not 32"
            % len(mask("CallExpr", [])))
    f.check(mask("Scope", []) == [x for x in fields if x in crosswalk or x == "semantic_facets"],
            "Scope mask without facets is not the crosswalk fields plus semantic_facets")
    for kind in ("OperationExpr", "AggregateExpr", "IndexExpr"):
        f.check(mask(kind, seeds_of[kind]) == mask("CallExpr", seeds_of[kind]),
                "%s mask with its facets differs from the CallExpr mask with the same facets" % kind)

    # Relation applicability (structural row or any seed facet).
    def allowed(kind, relation):
        k, j = kinds.index(kind), rels.index(relation)
        if relation in L["global_relations"] or (k, j) in cells["structural_concrete_relation"]:
            return True
        return any((i, j) in cells["facet_concrete_relation"] for i in seeds_of[kind])

    for kind in kinds:
        for relation in OPERATIONAL:
            if kind != "Scope":
                f.check(allowed(kind, relation), "%s cannot start %s" % (kind, relation))
    for kind, relation in (("IfStmt", "control.true"), ("IfStmt", "control.false"), ("CallExpr", "call.calls"),
                           ("OperationExpr", "data.operand")):
        f.check(allowed(kind, relation), "%s cannot start %s" % (kind, relation))
    lb = rels.index("control.loop_back")
    f.check(not any(j == lb for (_, j) in cells["structural_concrete_relation"]),
            "a structural row admits control.loop_back")
    f.check(not any(j == lb for (_, j) in cells["facet_concrete_relation"]), "a facet row admits control.loop_back")
    f.check(not any(v != 1 for (_, j), v in cells["facet_field"].items() if j in seeded) and
            not any(i in seeded for (i, _) in cells["facet_field"]), "seeded facets must add no fields")

    # Coverage and language_facet.
    for (li, j), v in cells["coverage_upper"].items():
        lo = cells["coverage_lower"].get((li, j), 0)
        f.check(math.isfinite(v) and 0 <= lo <= v <= 1, "coverage interval of %s/%s is invalid" % (li, j))
    f.check(all(v == 1 for v in cells["language_facet"].values()), "language_facet values must be 1")
    unseeded = [j for j in range(334) if j not in seeded]
    langs = L["languages"]
    for lang, want in (("go", 0), ("python", 0), ("julia", 0), ("r", 38)):
        li = langs.index(lang)
        got = sum(1 for j in unseeded if cells["coverage_upper"].get((li, j), 0) > 0)
        f.check(got == want, "%s covers %d unseeded facets, not %d" % (lang, got, want))
    return seeds_of


def stated_labels(src, basis, failures):
    f = failures
    feats = basis["features"]
    groups = [("GEN", 98), ("CPP", 74), ("CSHARP", 78), ("JAVA", 80), ("KOTLIN", 82), ("R", 42), ("RUST", 78),
              ("GO", 21)]
    at = 0
    for word, n in groups:
        part = feats[at:at + n]
        f.check(len(part) == n and all(x.startswith(word + "::") for x in part),
                "feature group %s is not %d consecutive labels" % (word, n))
        at += n
    for label in ("GEN::assignment", "GEN::abi_calling_convention", "CPP::c_bitfields", "CSHARP::async_await_csharp",
                  "JAVA::java.access_control", "KOTLIN::kotlin.builder_inference", "R::r.active_binding",
                  "RUST::rust.aliasing_model", "GO::go.channel"):
        f.check(label in feats, "feature %s is missing" % label)
