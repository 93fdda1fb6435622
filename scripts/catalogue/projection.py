"""Authoring aid: recomputes the structure projection classes, the renderer
archetypes, the obligation relation and its minimum rectangle cover from the
structural rows of the UAST basis, and compares the cover with the stored
emission recipe seeds.

This mirrors, in a few hundred lines of Python, what the projection layer of
crossprobe derives at run time, so that a catalogue edit that would renumber
the archetypes or break the recipe seeds is refused before anything is
written. It reads the reference tables of data/catalogue/projection_reference.json.
"""

from collections import deque

FORM_AGGREGATE = "uast.aggregate.runtime_list"
FORM_MUTABLE = "uast.declaration.mutable"
FORM_STATEMENT = "uast.statement.direct"
FORM_ATOMIC = "uast.atomic.direct"
FORM_METADATA = "uast.metadata.none"
FORM_CORE = "uast.core.syntax"
FORM_FALLBACK = "uast.fallback.runtime"

# The projection forms that have a bound renderer in the built-in catalogue.
BOUND_FORMS = {FORM_CORE, FORM_AGGREGATE, FORM_MUTABLE, "uast.declaration.group", FORM_ATOMIC,
               FORM_STATEMENT, FORM_METADATA, FORM_FALLBACK}

VALUE_METADATA_LAYERS = {"effect", "data.flow", "evaluation", "memory.lifetime", "type.value"}
STATIC_CONSUMERS = {"VALIDATION_CONSUMED", "COMPILETIME_CONSUMED", "REQUIREMENT_CONSUMED",
                    "TYPE_SYSTEM_CONSUMED"}


class Registry:
    """The projection registry of the structural rows."""

    def __init__(self, ref, lists, kind_rows):
        self.ref = ref
        prims = [p["id"] for p in ref["primitives"]]
        self.primitives = prims
        self.consumers = {p["id"]: p["consumers"] for p in ref["primitives"]}
        sets = ref["structure_sets"]
        self.syntax_fields = set(ref["target_projection_syntax_fields"])
        self.generic = set(sets["generic_projection"])
        self.mutable = set(sets["generic_mutable_declaration"])
        self.group = set(sets["generic_declaration_group"])
        self.atomic = set(sets["direct_atomic"])
        self.statement = set(sets["direct_statement"])
        self.metadata = set(sets["generic_metadata"])
        self.direct_semantic = set(ref["direct_semantic_structures"])
        self.projected = set(ref["projected_relations"])
        emap = ref["execution_maps"]
        self.field_use = {f: self._field_use(f, emap["field"].get(f, [])) for f in lists["fields"]}
        self.relation_use = {r: self._relation_use(r, emap["relation"].get(r, []))
                             for r in lists["concrete_relations"]}
        self.contracts = []
        self.classes = {}
        seen = {}
        for kind in lists["structural_kinds"]:
            row = kind_rows[kind]
            layers = [x for x in lists["layers"] if x in row["layers"]]
            relations = [x for x in lists["concrete_relations"] if x in row["relations"]]
            fields = [x for x in lists["fields"] if x in row["fields"]]
            need = set()
            for layer in layers:
                need.update(emap["structural_layer"].get(layer, []))
            primitives = [p for p in prims if p in need]
            signature = "|".join(";".join(x) for x in (layers, relations, fields, primitives))
            if signature not in seen:
                seen[signature] = "PROJ_%03d" % (len(seen) + 1)
            cls = seen[signature]
            metadata_only = self._metadata_only(layers, fields, relations, primitives) or kind in self.metadata
            form = self._form(kind, metadata_only)
            self.contracts.append({
                "kind": kind, "class": cls, "form": form, "category": "+".join(layers),
                "relations": relations, "fields": fields, "primitives": primitives,
                "precedence": "EXPRESSION" if "structure.expression" in layers else "TARGET_SPEC",
                "block": "CHILD_BLOCK" if ("body" in fields or "branches" in fields) else "NONE",
                "terminator": "TARGET_SPEC",
                "emission": "METADATA_ONLY" if metadata_only else "SYNTAX",
            })
            self.classes.setdefault(cls, []).append(kind)
        self.projectable = {c: all(self._implemented(k) for k in ks) for c, ks in self.classes.items()}

    def _field_use(self, field, required):
        if field in self.syntax_fields:
            return "SYNTAX_REQUIRED"
        required = [p for p in self.primitives if p in required]
        if not required:
            return "SEMANTIC_ONLY"
        if len(required) == 1 and required[0] in ("validation", "metadata"):
            return "VALIDATION_ONLY"
        if all(c in ("REQUIREMENT_CONSUMED", "VALIDATION_CONSUMED")
               for p in required for c in self.consumers[p]):
            return "REQUIREMENT_ONLY"
        if any(p in ("lowering", "runtime") for p in required):
            return "TARGET_DEPENDENT"
        return "SEMANTIC_ONLY"

    def _relation_use(self, relation, required):
        if relation == "syntax.child":
            return "SYNTAX_STRUCTURAL"
        deciding = {"types": "TYPE", "conversion": "TYPE", "memory": "OWNERSHIP_LIFETIME",
                    "lifetime": "OWNERSHIP_LIFETIME", "binding": "BINDING", "capture": "BINDING",
                    "control": "CONTROL", "effects": "CONTROL", "evaluation": "EVALUATION_ORDER"}
        for p in self.primitives:
            if p in required and p in deciding:
                return deciding[p]
        return "SYNTAX_STRUCTURAL" if relation in self.projected else "METADATA_ONLY"

    @staticmethod
    def _value_metadata(layers):
        return bool(layers) and all(x in VALUE_METADATA_LAYERS for x in layers) and "type.value" in layers

    def _metadata_only(self, layers, fields, relations, primitives):
        vm = self._value_metadata(layers)
        if not vm:
            if any(self.field_use[f] in ("SYNTAX_REQUIRED", "TARGET_DEPENDENT") for f in fields):
                return False
            if any(self.relation_use[r] == "SYNTAX_STRUCTURAL" for r in relations):
                return False
        if not primitives:
            return False
        if vm:
            return True
        return all(c in STATIC_CONSUMERS for p in primitives for c in self.consumers[p])

    def _implemented(self, kind):
        return (kind in self.generic or kind in self.mutable or kind in self.group or kind in self.metadata
                or kind == "NilLiteral" or kind in self.direct_semantic)

    def _form(self, kind, metadata_only):
        if kind in self.generic:
            return FORM_AGGREGATE
        if kind in self.mutable:
            return FORM_MUTABLE
        if kind in self.group or kind in self.statement:
            return FORM_STATEMENT
        if kind in self.atomic:
            return FORM_ATOMIC
        if kind in self.metadata or metadata_only:
            return FORM_METADATA
        if self._implemented(kind):
            return FORM_CORE
        return FORM_FALLBACK

    def render_signature(self, c):
        syntax = sorted(f for f in c["fields"] if f in self.syntax_fields)
        froles = sorted(r for r in (self.field_use[f] for f in c["fields"]) if r)
        rroles = sorted(r for r in (self.relation_use[x] for x in c["relations"]) if r)
        return "|".join([c["category"], ";".join(syntax), ";".join(froles), ";".join(rroles),
                         c["precedence"], c["block"], c["terminator"]])


def harvest(reg):
    """Archetypes of the non-projectable classes (built-in renderer catalogue)."""
    by_class = {}
    for c in reg.contracts:
        if reg.projectable[c["class"]]:
            continue
        by_class.setdefault(c["class"], []).append(c)
    by_sig = {}
    for cls, contracts in by_class.items():
        sig = "||".join(sorted(reg.render_signature(c) for c in contracts))
        by_sig.setdefault(sig, []).append(cls)
    archetypes = []
    for k, sig in enumerate(sorted(by_sig), start=1):
        classes = sorted(by_sig[sig])
        contracts = [c for cls in classes for c in by_class[cls]]
        implemented = all(c["form"] != FORM_FALLBACK and c["form"] in BOUND_FORMS for c in contracts)
        archetypes.append({"id": "ARCH_%03d" % k, "classes": classes, "signature": sig,
                           "implemented": implemented})
    return archetypes


def obligations(signature):
    out = set()
    for piece in signature.split("||"):
        f = piece.split("|")
        if len(f) != 7:
            continue
        out.add("category=" + f[0])
        for key, field in (("child=", f[1]), ("field_role=", f[2]), ("relation_role=", f[3])):
            for item in field.split(";"):
                if item:
                    out.add(key + item)
        out.add("precedence=" + f[4])
        out.add("block=" + f[5])
        out.add("terminator=" + f[6])
    return out


def _popcount(m):
    return bin(m).count("1")


def _mask_key(mask, words):
    return "".join("%016x" % ((mask >> (64 * w)) & 0xFFFFFFFFFFFFFFFF) for w in range(words))


def _reverse_bits_key(mask, nedges):
    # Bit k of word w is edge 64w+k; the key text orders by word first.
    words = (nedges + 63) // 64
    return _mask_key(mask, words)


def cover(rows):
    """Rectangle candidates, greedy bound and exact cover; returns
    (archetypes, obligations, edges, greedy, primitives)."""
    archs = sorted(rows)
    allob = sorted(set().union(*rows.values())) if rows else []

    def sigof(ext):
        return ";".join(sorted(ext))

    def closure(seed):
        if not seed:
            return set()
        intent = set.intersection(*(rows[a] for a in seed))
        return {a for a in archs if intent <= rows[a]}

    candidates = []
    seen = set()
    queue = deque([closure(set(archs))])
    while queue:
        ext = queue.popleft()
        if not ext or sigof(ext) in seen:
            continue
        seen.add(sigof(ext))
        intent = set.intersection(*(rows[a] for a in ext))
        if intent:
            candidates.append((sorted(ext), sorted(intent)))
        for ob in allob:
            nxt = closure({a for a in ext if ob in rows[a]})
            if nxt and sigof(nxt) not in seen:
                queue.append(nxt)

    def key_text(c):
        return ";".join(c[0]) + "|" + ";".join(c[1])

    candidates.sort(key=lambda c: (-(len(c[0]) * len(c[1])), -len(c[1]), key_text(c)))

    edges = sorted(a + "\0" + o for a in archs for o in rows[a])
    edge_no = {e: i for i, e in enumerate(edges)}
    nedges = len(edges)
    words = (nedges + 63) // 64
    full = (1 << nedges) - 1
    allc = candidates + [([a], sorted(rows[a])) for a in archs]
    by_mask = {}
    order_masks = []
    for c in allc:
        m = 0
        for a in c[0]:
            for o in c[1]:
                if o in rows[a]:
                    m |= 1 << edge_no[a + "\0" + o]
        if m == 0 or m in by_mask:
            continue
        by_mask[m] = c
        order_masks.append(m)
    kept = sorted(order_masks, key=lambda m: _mask_key(m, words))
    maximal = [m for m in kept
               if not any(o != m and (m & o) == m and _popcount(o) > _popcount(m) for o in kept)]
    by_edge = [[i for i, m in enumerate(maximal) if m >> e & 1] for e in range(nedges)]
    # Ties by ascending edge number (a stable sort of the edge numbers).
    order = sorted(range(nedges), key=lambda e: len(by_edge[e]))

    covered = 0
    greedy = []
    while covered != full:
        best_i, best_gain = -1, 0
        for i, m in enumerate(maximal):
            g = _popcount(m & ~covered)
            if g > best_gain:
                best_i, best_gain = i, g
        if best_i < 0:
            return archs, allob, nedges, [], []
        greedy.append(best_i)
        covered |= maximal[best_i]

    best = [list(greedy)]
    seen_masks = {}

    def search(cov, sel):
        if cov & full == full:
            if len(sel) < len(best[0]):
                best[0] = list(sel)
            return
        if len(sel) >= len(best[0]):
            return
        k = _mask_key(cov, words)
        if k in seen_masks and seen_masks[k] <= len(sel):
            return
        seen_masks[k] = len(sel)
        edge = next(e for e in order if not cov >> e & 1)
        for i in sorted(by_edge[edge], key=lambda i: (-_popcount(maximal[i]), i)):
            sel.append(i)
            search(cov | maximal[i], sel)
            sel.pop()

    search(0, [])
    prims = sorted((by_mask[maximal[i]] for i in best[0]), key=key_text)
    result = []
    for n, (a, o) in enumerate(prims, start=1):
        result.append({"id": "PRIM_%03d" % n, "archetypes": list(a), "obligations": list(o)})
    return archs, allob, nedges, [by_mask[maximal[i]] for i in greedy], result


def report(ref, lists, kind_rows):
    """Returns (lines of the report, list of failures)."""
    reg = Registry(ref, lists, kind_rows)
    lines, failures = [], []
    forms = {}
    for c in reg.contracts:
        forms[c["form"]] = forms.get(c["form"], 0) + 1
    nclasses = len(reg.classes)
    nproj = sum(1 for v in reg.projectable.values() if v)
    meta = sum(1 for c in reg.contracts if c["emission"] == "METADATA_ONLY")
    lines.append("structure projection registry: %d contracts, %d classes (PROJ_001 %s .. PROJ_%03d), %d projectable"
                 % (len(reg.contracts), nclasses, reg.classes["PROJ_001"][0], nclasses, nproj))
    lines.append("forms: " + ", ".join("%s %d" % (f, n) for f, n in sorted(forms.items(), key=lambda x: (-x[1], x[0]))))
    lines.append("METADATA_ONLY contracts: %d" % meta)
    fu, ru = {}, {}
    for v in reg.field_use.values():
        fu[v] = fu.get(v, 0) + 1
    for v in reg.relation_use.values():
        ru[v] = ru.get(v, 0) + 1
    lines.append("field uses: " + ", ".join("%s %d" % x for x in sorted(fu.items())))
    lines.append("relation uses: " + ", ".join("%s %d" % x for x in sorted(ru.items())))
    archetypes = harvest(reg)
    impl = [a for a in archetypes if a["implemented"]]
    rows = {a["id"]: obligations(a["signature"]) for a in archetypes if not a["implemented"]}
    with_obl = {a: r for a, r in rows.items() if r}
    empty = sorted(a for a, r in rows.items() if not r)
    lines.append("archetypes: %d (%d implemented, %d with obligations, %d without: %s)"
                 % (len(archetypes), len(impl), len(with_obl), len(empty), " ".join(empty)))
    archs, allob, nedges, greedy, prims = cover(rows)
    lines.append("obligation relation: %d archetypes with obligations x %d obligations, %d required pairs"
                 % (len(with_obl), len(allob), nedges))
    lines.append("greedy cover: %d primitives; exact cover: %d primitives" % (len(greedy), len(prims)))
    seeds = ref["emission_recipe_seeds"]
    same = len(seeds) == len(prims) and all(
        s["id"] == p["id"] and sorted(s["archetypes"]) == p["archetypes"] and sorted(s["atoms"]) == p["obligations"]
        for s, p in zip(seeds, prims))
    lines.append("exact cover equals the %d stored recipe seeds (ids, archetypes, atoms): %s"
                 % (len(seeds), "yes" if same else "NO"))
    for p in prims:
        lines.append("  %s %s | %d atoms" % (p["id"], ",".join(p["archetypes"]), len(p["obligations"])))
    expect = ref["expected"]
    checks = [
        ("contracts", len(reg.contracts), 109),
        ("classes", nclasses, expect["classes"]),
        ("projectable classes", nproj, expect["projectable"]),
        ("METADATA_ONLY contracts", meta, expect["metadata_only"]),
        ("archetypes with obligations", len(with_obl), expect["archetypes_with_obligations"]),
        ("obligations", len(allob), expect["obligations"]),
        ("required pairs", nedges, expect["pairs"]),
        ("greedy cover", len(greedy), expect["greedy"]),
        ("exact cover", len(prims), expect["exact"]),
    ]
    for name, got, want in checks:
        if got != want:
            failures.append("projection: %s is %d, want %d" % (name, got, want))
    for form, want in expect["forms"].items():
        if forms.get(form, 0) != want:
            failures.append("projection: form %s has %d kinds, want %d" % (form, forms.get(form, 0), want))
    for use, want in expect["field_uses"].items():
        if fu.get(use, 0) != want:
            failures.append("projection: field use %s %d, want %d" % (use, fu.get(use, 0), want))
    for use, want in expect["relation_uses"].items():
        if ru.get(use, 0) != want:
            failures.append("projection: relation use %s %d, want %d" % (use, ru.get(use, 0), want))
    bykind = {c["kind"]: c for c in reg.contracts}
    for kind, facts in expect["contracts"].items():
        c = bykind[kind]
        for key, want in facts.items():
            got = c[key] if key != "projectable" else reg.projectable[c["class"]]
            if got != want:
                failures.append("projection: %s %s is %r, want %r" % (kind, key, got, want))
    for group in expect["same_class"]:
        if len({bykind[k]["class"] for k in group}) != 1:
            failures.append("projection: %s do not share one class" % " ".join(group))
    if not same:
        failures.append("projection: the exact cover differs from the stored recipe seeds")
    return lines, failures
