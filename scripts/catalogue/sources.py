"""Reads the human-readable source tables of data/catalogue into one model."""

import os

from .common import read_csv, read_json, split_list

GROUP_WORD = {"clang_cpp": "CPP", "csharp": "CSHARP", "java": "JAVA", "kotlin": "KOTLIN", "r": "R", "rust": "RUST"}


class Sources:
    def __init__(self, data_dir, failures):
        d = os.path.join(data_dir, "catalogue")
        self.dir = d
        f = failures
        self.lists = read_json(os.path.join(d, "uast_lists.json"))
        self.axes = read_json(os.path.join(d, "feature_basis_axes.json"))
        self.projection_ref = read_json(os.path.join(d, "projection_reference.json"))
        self.evidence_ref = read_json(os.path.join(d, "compiler_evidence_reference.json"))

        # Structural kinds.
        self.kinds = {}
        order = []
        for row in read_csv(os.path.join(d, "uast_kinds.csv")):
            seeds = []
            for item in split_list(row["seeds"]):
                facet, _, value = item.partition(":")
                try:
                    seeds.append((facet, int(value)))
                except ValueError:
                    f.add("uast_kinds.csv: seed %r of %s has no integer value" % (item, row["kind"]))
            self.kinds[row["kind"]] = {
                "layers": split_list(row["layers"]),
                "relations": split_list(row["relations"]),
                "fields": split_list(row["fields"]),
                "seeds": seeds,
            }
            order.append(row["kind"])
        f.check(order == self.lists["structural_kinds"],
                "uast_kinds.csv: kinds differ from the structural kind list or its order")

        # Facets.
        self.facets = {}
        forder = []
        for row in read_csv(os.path.join(d, "uast_facets.csv")):
            self.facets[row["facet"]] = {
                "semantic_axes": split_list(row["semantic_axes"]),
                "relation_axes": split_list(row["relation_axes"]),
                "layers": split_list(row["layers"]),
                "relations": split_list(row["relations"]),
                "fields": split_list(row["fields"]),
                "note": row["note"],
            }
            forder.append(row["facet"])
        self.facet_list = forder

        # Features of the feature basis and their UAST facets.
        self.gen = []
        for row in read_csv(os.path.join(d, "feature_basis_features.csv")):
            digits = row["importance"]
            self.gen.append({"name": row["feature"], "kind": row["node_kind"], "facet": row["facet"],
                             "importance": [int(c) for c in digits] if digits.isdigit() else []})
            f.check(digits.isdigit() and len(digits) == len(self.axes["languages"]),
                    "feature_basis_features.csv: importance of %s must be %d digits"
                    % (row["feature"], len(self.axes["languages"])))
        self.dialects = []
        for row in read_csv(os.path.join(d, "feature_basis_dialects.csv")):
            parts = row["importance"].split("/")
            ok = all(p.isdigit() for p in parts)
            f.check(ok, "feature_basis_dialects.csv: bad importance of %s" % row["name"])
            self.dialects.append({"prefix": row["prefix"], "name": row["name"], "facet": row["facet"],
                                  "importance": [int(p) for p in parts] if ok else []})
        self.go = []
        for row in read_csv(os.path.join(d, "uast_go_features.csv")):
            self.go.append({"name": row["name"], "kind": row["kind"], "facet": row["facet"]})

        # Compiler evidence sources.
        self.evidence = read_csv(os.path.join(d, "compiler_evidence.csv"))
        self.relations = read_csv(os.path.join(d, "compiler_relations.csv"))
        self.sources = read_csv(os.path.join(d, "compiler_sources.csv"))
        self.oracle = read_csv(os.path.join(d, "compiler_oracle_nodes.csv"))

    def uast_features(self):
        """(label, facet, group prefix or "generic"/"go") in basis order."""
        out = [("GEN::" + g["name"], g["facet"], "generic") for g in self.gen]
        for word_prefix in ["clang_cpp", "csharp", "java", "kotlin", "r", "rust"]:
            for dfeat in self.dialects:
                if dfeat["prefix"] == word_prefix:
                    out.append((GROUP_WORD[word_prefix] + "::" + dfeat["name"], dfeat["facet"], word_prefix))
        out += [("GO::" + g["name"], g["facet"], "go") for g in self.go]
        return out
