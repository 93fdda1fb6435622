"""The six compiler-evidence tables: five frontend tables (evidence, feature,
phase, relation, source) and the compiler oracle table."""

from .common import csv_text, sha256_hex, split_list

EVIDENCE_HEADER = ["EvidenceID", "Language", "Compiler", "Stage", "SourceArea", "CompilerRepresentation",
                   "SemanticFeatures", "RelationFeatures", "PhaseClass", "SuggestedMatrices", "EvidenceClass",
                   "MappingGuidance", "SourceURL", "Notes"]
FEATURE_HEADER = ["Language", "SemanticFeature", "EvidenceState", "ProofClass", "EvidenceCount", "EvidenceIDs"]
PHASE_HEADER = ["Language", "Compiler", "FrontendArea", "PhaseClass", "ObservedSemanticFeatures", "SuggestedMatrix",
                "EvidenceID", "SourceURL"]
RELATION_HEADER = ["RelationID", "LeftFeature", "Relation", "RightFeature", "Language", "EvidenceClass", "EvidenceID",
                   "Rationale", "ProductiveUse"]
SOURCE_HEADER = ["Language", "Compiler", "Repository", "SourceArea", "SourceURL", "LicensePolicy"]
ORACLE_HEADER = ["language", "layer", "project", "source_file", "source_kind", "compiler_node", "evidence",
                 "canonical_primitive", "evidence_status"]
PROVEN = "EMPIRICALLY_PROVEN"
PLACEHOLDERS = ("UNMAPPED_ORACLE_SEMANTICS", "COMPILER_IMPLEMENTATION_DETAIL")
MATRICES = {"M_LANG", "M_UAST", "M_REL", "M_PHASE", "M_DEP", "M_COMPOSE", "M_REP"}
PHASES = {"PARSE", "SEMANTIC", "LOWERING", "MIXED", "COMPILETIME", "RUNTIME"}
PROFILE_DISPLAY = {"clang_cpp": "C++", "csharp": "C#", "go": "Go", "java": "Java", "kotlin": "Kotlin",
                   "python": "Python", "r": "R", "rust": "Rust"}


def _definition_line(block, node, base, abstract):
    """The definition line of a node in the notation of its catalogue file."""
    if block == "instr":
        group, number, cls = base.split()
        macro = {"term": "HANDLE_TERM_INST", "unary": "HANDLE_UNARY_INST", "binary": "HANDLE_BINARY_INST",
                 "memory": "HANDLE_MEMORY_INST", "cast": "HANDLE_CAST_INST", "funclet": "HANDLE_FUNCLETPAD_INST",
                 "other": "HANDLE_OTHER_INST"}[group]
        return "%s(%s, %s, %s)" % (macro, number, node, cls)
    kind = {"decl": "DeclNode", "stmt": "StmtNode", "type": "TypeNode"}[block]
    if not base:
        return "class %s;" % node
    if block == "decl":
        return 'def %s : DeclNode<%s, "", 1>;' % (node, base) if abstract else "def %s : DeclNode<%s>;" % (node, base)
    return "def %s : %s<%s, 1>;" % (node, kind, base) if abstract else "def %s : %s<%s>;" % (node, kind, base)


def build(src, failures):
    """Returns ({file name: text}, provenance digests, model)."""
    f = failures
    ref = src.evidence_ref
    langs = ref["languages"]
    ev = src.evidence
    evidence_rows, phase_rows = [], []
    for r in ev:
        evidence_rows.append([r["EvidenceID"], r["Language"], r["Compiler"], r["Stage"], r["SourceArea"],
                              r["CompilerRepresentation"], r["SemanticFeatures"], r["RelationFeatures"],
                              r["PhaseClass"], r["SuggestedMatrices"], PROVEN, r["MappingGuidance"], r["SourceURL"],
                              ""])
        phase_rows.append([r["Language"], r["Compiler"], r["SourceArea"], r["PhaseClass"], r["SemanticFeatures"],
                           r["SuggestedMatrices"], r["EvidenceID"], r["SourceURL"]])
    feature_rows = []
    for lang in langs:
        named = {}
        for r in ev:
            if r["Language"] != lang:
                continue
            for feat in split_list(r["SemanticFeatures"]):
                ids = named.setdefault(feat, [])
                if r["EvidenceID"] not in ids:
                    ids.append(r["EvidenceID"])
        for feat in sorted(named):
            ids = named[feat]
            feature_rows.append([lang, feat, "OBSERVED", PROVEN, str(len(ids)), ";".join(ids)])
    relation_rows = [[r["RelationID"], r["LeftFeature"], r["Relation"], r["RightFeature"], r["Language"], PROVEN,
                      r["EvidenceID"], r["Rationale"], r["ProductiveUse"]] for r in src.relations]
    source_rows = [[r[h] for h in SOURCE_HEADER] for r in src.sources]

    blocks = {b[0]: b for b in ref["oracle"]["blocks"]}
    block_kind = {"decl": "clang_decl_node", "stmt": "clang_stmt_node", "type": "clang_type_node",
                  "instr": "llvm_instruction"}
    first_seen = ref["oracle"]["first_seen"]
    rank = {fam: i + 1 for i, fam in enumerate(first_seen)}
    bases = {r["base"] for r in src.oracle}
    oracle_rows = []
    for block in ("decl", "stmt", "type", "instr"):
        kind, layer, project, source_file, _ = blocks[block_kind[block]]
        rows = [r for r in src.oracle if r["block"] == block]
        # Within a block: nodes without a canonical family first, then by
        # family in the order the families were catalogued, then by name.
        rows.sort(key=lambda r: (rank.get(r["canonical_primitive"], 0), r["compiler_node"]))
        for r in rows:
            line = _definition_line(block, r["compiler_node"], r["base"], r["compiler_node"] in bases)
            oracle_rows.append(["cpp", layer, project, source_file, kind, r["compiler_node"], line,
                                r["canonical_primitive"], r["evidence_status"]])

    texts = {
        "compiler_frontend_evidence.csv": csv_text(EVIDENCE_HEADER, evidence_rows, True),
        "compiler_frontend_mlang.csv": csv_text(FEATURE_HEADER, feature_rows, True),
        "compiler_frontend_mphase.csv": csv_text(PHASE_HEADER, phase_rows, True),
        "compiler_frontend_mrel.csv": csv_text(RELATION_HEADER, relation_rows, True),
        "compiler_frontend_sources.csv": csv_text(SOURCE_HEADER, source_rows, True),
        "compiler_oracle_evidence.csv": csv_text(ORACLE_HEADER, oracle_rows, False),
    }
    provenance = {}
    for profile, display in PROFILE_DISPLAY.items():
        parts = []
        for header, rows, col in ((EVIDENCE_HEADER, evidence_rows, 1), (FEATURE_HEADER, feature_rows, 0),
                                  (PHASE_HEADER, phase_rows, 0), (RELATION_HEADER, relation_rows, 4),
                                  (SOURCE_HEADER, source_rows, 0)):
            parts.append(csv_text(header, [r for r in rows if r[col] == display], False))
        provenance[profile] = sha256_hex("".join(parts))
    model = {"evidence": evidence_rows, "features": feature_rows, "phases": phase_rows, "relations": relation_rows,
             "sources": source_rows, "oracle": oracle_rows}
    check(src, model, failures)
    return texts, provenance, model


def check(src, m, failures):
    f = failures
    ref = src.evidence_ref
    langs = ref["languages"]
    ev = m["evidence"]
    f.check(len(ev) == 55, "evidence table has %d rows, not 55" % len(ev))
    f.check([r[0] for r in ev] == ["E%04d" % i for i in range(1, 56)], "evidence IDs must run E0001 to E0055")
    order = [langs.index(r[1]) if r[1] in langs else -1 for r in ev]
    f.check(order == sorted(order) and -1 not in order, "evidence rows are not grouped in language order")
    verbs = set()
    for lang in langs:
        rows = [r for r in ev if r[1] == lang]
        lo, hi = ref["evidence_ids"][lang]
        f.check([r[0] for r in rows] == ["E%04d" % i for i in range(int(lo[1:]), int(hi[1:]) + 1)],
                "%s evidence IDs differ" % lang)
        f.check([r[8] for r in rows] == ref["phase_classes"][lang], "%s phase classes differ" % lang)
        counts = {}
        for r in rows:
            counts[r[2]] = counts.get(r[2], 0) + 1
        f.check(counts == ref["compilers"][lang], "%s compilers %s" % (lang, counts))
        named = {}
        for r in rows:
            for feat in split_list(r[6]):
                named[feat] = named.get(feat, 0) + 1
        f.check(sorted(named) == sorted(ref["features"][lang]), "%s features differ from the stated list" % lang)
        f.check(all(1 <= n <= 3 for n in named.values()), "%s: a feature is named in more than 3 rows" % lang)
        for r in rows:
            f.check(r[8] in PHASES, "%s: unknown phase %s" % (r[0], r[8]))
            f.check(all(x in MATRICES for x in split_list(r[9])) and split_list(r[9]),
                    "%s: bad suggested matrices" % r[0])
            f.check(r[12].startswith("https://"), "%s: no source address" % r[0])
            f.check(all(x.strip() for x in (r[3], r[4], r[5], r[11])), "%s: empty free-text cell" % r[0])
            for v in split_list(r[7]):
                verbs.add(v)
                f.check(v in ref["relation_verbs"], "%s: unknown relation verb %s" % (r[0], v))
    f.check(verbs == set(ref["relation_verbs"]), "relation verbs used differ from the stated 20")
    f.check(ev[0][1:4] == ["Python", "CPython", "Parse/AST"] and ev[0][6] == "syntax_surface; node_kind; source_structure"
            and ev[0][7] == "PARENT_CHILD" and ev[0][8] == "PARSE", "E0001 differs from the stated row")
    f.check(len(m["features"]) == 216, "feature table has %d rows, not 216" % len(m["features"]))
    fs = sorted({r[1] for r in m["features"]})
    f.check(len(fs) == ref["counts"]["feature_set"], "evidence feature set has %d names" % len(fs))
    f.check(len(set(fs) | set(ref["matrix_features"])) == ref["counts"]["closure_features"],
            "closure feature list would not have 161 names")
    rel = m["relations"]
    f.check([r[:5] for r in rel] == ref["relations"], "relation table differs from the stated rows")
    ids = {r[0]: r for r in ev}
    for r in rel:
        cited = ids.get(r[6])
        f.check(cited is not None and cited[1] == r[4] and r[2] in split_list(cited[7]),
                "%s must cite an evidence row of its language that names %s" % (r[0], r[2]))
    f.check(len({r[8] for r in rel}) == 1, "ProductiveUse must be one sentence on every row")
    src_rows = m["sources"]
    f.check(len(src_rows) == 47, "source table has %d rows" % len(src_rows))
    order = [langs.index(r[0]) for r in src_rows]
    f.check(order == sorted(order), "source rows are not grouped in language order")
    for lang, n in ref["source_counts"].items():
        f.check(sum(1 for r in src_rows if r[0] == lang) == n, "%s source count differs" % lang)
    for r in src_rows:
        f.check(all(r) and "/" in r[2] and r[4].startswith("https://github.com/" + r[2] + "/") and
                "facts only" in r[5], "source row %s is incomplete" % r[4])
    # An evidence row was read from a source that the source table lists.
    consulted = {(r[0], r[1], r[4]) for r in src_rows}
    for r in ev:
        f.check((r[1], r[2], r[12]) in consulted,
                "%s cites %s, which is no source row of %s/%s" % (r[0], r[12], r[1], r[2]))
    # oracle
    o = m["oracle"]
    f.check(len(o) == 455, "oracle table has %d rows" % len(o))
    f.check(len({r[5] for r in o}) == len(o), "oracle node names must be unique")
    at = 0
    for kind, layer, project, source_file, n in ref["oracle"]["blocks"]:
        part = o[at:at + n]
        f.check(len(part) == n and all(r[1:5] == [layer, project, source_file, kind] for r in part),
                "oracle block %s is not %d rows" % (kind, n))
        at += n
    fams, stats = {}, {}
    for r in o:
        fams[r[7]] = fams.get(r[7], 0) + 1
        stats[r[8]] = stats.get(r[8], 0) + 1
        placeholder = r[7] in PLACEHOLDERS
        f.check((r[7] == "UNMAPPED_ORACLE_SEMANTICS") == (r[8] == "INSUFFICIENT_SEMANTIC_EVIDENCE") and
                (r[7] == "COMPILER_IMPLEMENTATION_DETAIL") == (r[8] == "NON_CANONICAL_COMPILER_DETAIL") and
                (placeholder or r[7] in ref["oracle"]["family_counts"]), "oracle row %s is inconsistent" % r[5])
    for fam, n in ref["oracle"]["family_counts"].items():
        f.check(fams.get(fam, 0) == n, "oracle family %s has %d rows, not %d" % (fam, fams.get(fam, 0), n))
    f.check(fams.get("UNMAPPED_ORACLE_SEMANTICS") == 109 and fams.get("COMPILER_IMPLEMENTATION_DETAIL") == 1,
            "oracle placeholder counts differ")
    f.check(stats == ref["oracle"]["status_counts"], "oracle status counts differ: %s" % stats)
    seen = []
    for r in o:
        p = r[7].strip()
        if p and p not in PLACEHOLDERS and p not in seen:
            seen.append(p)
    f.check(seen == ref["oracle"]["first_seen"], "oracle families in first-seen order differ: %s" % seen)
    f.check(o[0][5] == "AccessSpec", "the first oracle row must be AccessSpec")
    by = {r[5]: r for r in o}
    for node, fam, stat in ref["oracle"]["telling"]:
        f.check(node in by and by[node][7:9] == [fam, stat], "oracle row %s differs" % node)
