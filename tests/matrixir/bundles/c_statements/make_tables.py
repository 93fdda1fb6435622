#!/usr/bin/env python3
"""Writes the table bundle of a small C-like statement language.

The language has assignments, arithmetic and comparisons, calls, blocks,
if/else and while:

    x = 1;
    while (x < 10) { x = x + 1; }
    if (x == 10) { print(x); } else { print(0, x); }

The parse tables are LALR(1) tables built here from the grammar below (the
dangling else is resolved by shifting); the lexer is a small DFA with a
keyword lexer for the three keywords. Run it from anywhere: it rewrites the
CSV files beside it, and those of a second bundle of the same language in
../c_operator_rules, whose comparisons and additions take their operator
through rules of their own (`comparison_operator: "<" | ...`), so the
"operator" field points at an inner node rather than at the token.
"""

import csv
import os

LANGUAGE = "c"

# Terminals in symbol order after "end" (0). Named tokens first.
NAMED_TOKENS = ["identifier", "number_literal"]
KEYWORDS = ["if", "else", "while"]
PUNCTUATION = ["=", "+", "-", "*", "/", "<", ">", "==", "!=", "<=", ">=", "(", ")", "{", "}", ";", ","]

# Productions: (lhs, rhs, fields) where fields maps a child index to a field name.
BASE_GRAMMAR = [
    ("translation_unit", ["statement_list"], {}),
    ("statement_list", ["statement"], {}),
    ("statement_list", ["statement_list", "statement"], {}),
    ("statement", ["expression_statement"], {}),
    ("statement", ["compound_statement"], {}),
    ("statement", ["if_statement"], {}),
    ("statement", ["while_statement"], {}),
    ("expression_statement", ["expression", ";"], {}),
    ("compound_statement", ["{", "}"], {}),
    ("compound_statement", ["{", "statement_list", "}"], {}),
    ("if_statement", ["if", "parenthesized_expression", "statement"], {1: "condition", 2: "consequence"}),
    ("if_statement", ["if", "parenthesized_expression", "statement", "else", "statement"],
     {1: "condition", 2: "consequence", 4: "alternative"}),
    ("while_statement", ["while", "parenthesized_expression", "statement"], {1: "condition", 2: "body"}),
    ("parenthesized_expression", ["(", "expression", ")"], {}),
    ("expression", ["assignment_expression"], {}),
    ("expression", ["comparison_expression"], {}),
    ("assignment_expression", ["identifier", "=", "expression"], {0: "left", 1: "operator", 2: "right"}),
    ("comparison_expression", ["additive_expression"], {}),
    # (the operator productions are added by grammar())
    ("multiplicative_expression", ["primary_expression"], {}),
    ("multiplicative_expression", ["multiplicative_expression", "*", "primary_expression"],
     {0: "left", 1: "operator", 2: "right"}),
    ("multiplicative_expression", ["multiplicative_expression", "/", "primary_expression"],
     {0: "left", 1: "operator", 2: "right"}),
    ("primary_expression", ["identifier"], {}),
    ("primary_expression", ["number_literal"], {}),
    ("primary_expression", ["call_expression"], {}),
    ("primary_expression", ["parenthesized_expression"], {}),
    ("call_expression", ["identifier", "argument_list"], {0: "function", 1: "arguments"}),
    ("argument_list", ["(", ")"], {}),
    ("argument_list", ["(", "argument_sequence", ")"], {}),
    ("argument_sequence", ["expression"], {}),
    ("argument_sequence", ["argument_sequence", ",", "expression"], {}),
]

BINARY_FIELDS = {0: "left", 1: "operator", 2: "right"}
COMPARISONS = ["<", ">", "==", "!=", "<=", ">="]
ADDITIONS = ["+", "-"]


def grammar(operator_rules):
    """The grammar; with operator_rules the comparison and additive operators
    are nonterminals of their own, put after the other rules."""
    out = []
    for rule in BASE_GRAMMAR:
        if rule[0] == "multiplicative_expression" and rule[1] == ["primary_expression"] and not operator_rules:
            out += [("comparison_expression", ["additive_expression", op, "additive_expression"], BINARY_FIELDS)
                    for op in COMPARISONS]
            out.append(("additive_expression", ["multiplicative_expression"], {}))
            out += [("additive_expression", ["additive_expression", op, "multiplicative_expression"], BINARY_FIELDS)
                    for op in ADDITIONS]
        if rule[0] == "multiplicative_expression" and rule[1] == ["primary_expression"] and operator_rules:
            out.append(("comparison_expression",
                        ["additive_expression", "comparison_operator", "additive_expression"], BINARY_FIELDS))
            out.append(("additive_expression", ["multiplicative_expression"], {}))
            out.append(("additive_expression",
                        ["additive_expression", "additive_operator", "multiplicative_expression"], BINARY_FIELDS))
        out.append(rule)
    if operator_rules:
        out += [("comparison_operator", [op], {}) for op in COMPARISONS]
        out += [("additive_operator", [op], {}) for op in ADDITIONS]
    return out


START = "translation_unit"
TERMINALS = ["end"] + NAMED_TOKENS + KEYWORDS + PUNCTUATION
OUTPUT_DIR = os.path.dirname(os.path.abspath(__file__))


def use_grammar(operator_rules):
    """Sets the grammar's symbols and productions for the writers below."""
    global GRAMMAR, NONTERMINALS, SYMBOLS, SYMBOL_ID, PRODUCTIONS, FIRST, OUTPUT_DIR
    GRAMMAR = grammar(operator_rules)
    NONTERMINALS = []
    for lhs, _, _ in GRAMMAR:
        if lhs not in NONTERMINALS:
            NONTERMINALS.append(lhs)
    SYMBOLS = TERMINALS + NONTERMINALS
    SYMBOL_ID = {name: i for i, name in enumerate(SYMBOLS)}
    # Production ids start at 1 in grammar order.
    PRODUCTIONS = [(i + 1, lhs, rhs, fields) for i, (lhs, rhs, fields) in enumerate(GRAMMAR)]
    FIRST = first_sets()
    here = os.path.dirname(os.path.abspath(__file__))
    OUTPUT_DIR = os.path.join(os.path.dirname(here), "c_operator_rules") if operator_rules else here


def first_sets():
    first = {t: {t} for t in TERMINALS}
    for n in NONTERMINALS:
        first[n] = set()
    changed = True
    while changed:
        changed = False
        for _, lhs, rhs, _ in PRODUCTIONS:
            # No empty productions: the first symbol decides.
            add = first[rhs[0]] - first[lhs]
            if add:
                first[lhs] |= add
                changed = True
    return first



def closure(items):
    """items: set of (production index or -1 for the start item, dot, lookahead)."""
    result = set(items)
    work = list(items)
    while work:
        prod, dot, look = work.pop()
        rhs = [START] if prod < 0 else PRODUCTIONS[prod][2]
        if dot >= len(rhs) or rhs[dot] not in NONTERMINALS:
            continue
        following = FIRST[rhs[dot + 1]] if dot + 1 < len(rhs) else {look}
        for index, (_, lhs, _, _) in enumerate(PRODUCTIONS):
            if lhs != rhs[dot]:
                continue
            for f in following:
                item = (index, 0, f)
                if item not in result:
                    result.add(item)
                    work.append(item)
    return frozenset(result)


def goto(items, symbol):
    moved = set()
    for prod, dot, look in items:
        rhs = [START] if prod < 0 else PRODUCTIONS[prod][2]
        if dot < len(rhs) and rhs[dot] == symbol:
            moved.add((prod, dot + 1, look))
    return closure(moved) if moved else None


def core(items):
    return frozenset((p, d) for p, d, _ in items)


def lalr_states():
    start = closure({(-1, 0, "end")})
    states = [start]
    index = {start: 0}
    transitions = {}
    i = 0
    while i < len(states):
        for symbol in SYMBOLS:
            target = goto(states[i], symbol)
            if target is None:
                continue
            if target not in index:
                index[target] = len(states)
                states.append(target)
            transitions[(i, symbol)] = index[target]
        i += 1
    # Merge states with one core; numbering by first appearance.
    merged_of = {}
    cores = []
    for s in states:
        c = core(s)
        if c not in merged_of:
            merged_of[c] = len(cores)
            cores.append(set())
        cores[merged_of[c]] |= s
    remap = [merged_of[core(s)] for s in states]
    merged_transitions = {}
    for (s, symbol), t in transitions.items():
        merged_transitions[(remap[s], symbol)] = remap[t]
    return cores, merged_transitions


def build():
    states, transitions = lalr_states()
    # Parse state numbers start at 1 (0 is the error state).
    dispatch = []  # (state, symbol, kind, next_state, action_list)
    action_lists = []  # list of action tuples
    list_ids = {}

    def action_list(actions):
        key = tuple(actions)
        if key not in list_ids:
            list_ids[key] = len(action_lists) + 1
            action_lists.append(key)
        return list_ids[key]

    for s, items in enumerate(states):
        actions = {}
        for prod, dot, look in items:
            rhs = [START] if prod < 0 else PRODUCTIONS[prod][2]
            if dot < len(rhs):
                continue
            if prod < 0:
                actions.setdefault(look, []).append(("ACCEPT",))
            else:
                pid, lhs, rhs, _ = PRODUCTIONS[prod]
                actions.setdefault(look, []).append(("REDUCE", SYMBOL_ID[lhs], len(rhs), pid))
        for terminal in TERMINALS:
            target = transitions.get((s, terminal))
            reduces = sorted(set(actions.get(terminal, [])))
            if target is not None:
                # Shift wins over a reduction (the dangling else).
                chosen = [("SHIFT", target + 1)]
                if reduces and not (terminal == "else" and all(r[0] == "REDUCE" for r in reduces)):
                    raise SystemExit("conflict in state %d on %s: %s" % (s + 1, terminal, reduces))
            elif reduces:
                if len(reduces) > 1:
                    raise SystemExit("reduce conflict in state %d on %s: %s" % (s + 1, terminal, reduces))
                chosen = reduces
            else:
                continue
            dispatch.append((s + 1, terminal, "ACTION", 0, action_list(chosen)))
        for nonterminal in NONTERMINALS:
            target = transitions.get((s, nonterminal))
            if target is not None:
                dispatch.append((s + 1, nonterminal, "STATE", target + 1, -1))
    return len(states), dispatch, action_lists


def lexer():
    """The DFA rows and accepting states of the main lexer and the keyword lexer."""
    rows = []  # (function, state, ordinal, kind, next, predicate, codepoint, note)
    accepts = []  # (function, state, symbol)
    # State 0 skips blanks and starts every token; state 0 accepts the end.
    next_state = [1]

    def new_state():
        s = next_state[0]
        next_state[0] += 1
        return s

    pending = []
    start_rows = [("SKIP", 0, "space", 0, "blank")]
    ident = new_state()
    number = new_state()
    start_rows.append(("PREDICATE", ident, "identifier_start", 0, "identifier"))
    start_rows.append(("PREDICATE", number, "digit", 0, "number"))
    rows.append(("ts_lex", ident, 0, "PREDICATE", ident, "identifier_part", 0, "identifier"))
    accepts.append(("ts_lex", ident, SYMBOL_ID["identifier"]))
    rows.append(("ts_lex", number, 0, "PREDICATE", number, "digit", 0, "number"))
    accepts.append(("ts_lex", number, SYMBOL_ID["number_literal"]))
    # Punctuation: a trie over the operator texts, its root at state 0.
    trie = {}
    for p in PUNCTUATION:
        node = trie
        for ch in p:
            node = node.setdefault(ch, {})
        node[""] = p
    work = [(trie, 0, start_rows)]
    while work:
        node, state, out = work.pop(0)
        for ch in sorted(k for k in node if k):
            child = node[ch]
            s = new_state()
            out.append(("CHAR", s, "", ord(ch), "char " + str(ord(ch))))
            if "" in child:
                accepts.append(("ts_lex", s, SYMBOL_ID[child[""]]))
            inner = []
            work.append((child, s, inner))
            pending.append((s, inner))
    for i, (kind, nxt, pred, cp, note) in enumerate(start_rows):
        rows.append(("ts_lex", 0, i, kind, nxt, pred, cp, note))
    for s, inner in pending:
        for i, (kind, nxt, pred, cp, note) in enumerate(inner):
            rows.append(("ts_lex", s, i, kind, nxt, pred, cp, note))
    accepts.append(("ts_lex", 0, SYMBOL_ID["end"]))

    # The keyword lexer reads an identifier's text from state 0.
    kw_trie = {}
    for k in KEYWORDS:
        node = kw_trie
        for ch in k:
            node = node.setdefault(ch, {})
        node[""] = k
    kw_next = [1]

    def kw_walk(node, state):
        ordinal = 0
        for ch in sorted(k for k in node if k):
            child = node[ch]
            s = kw_next[0]
            kw_next[0] += 1
            rows.append(("ts_lex_keywords", state, ordinal, "CHAR", s, "", ord(ch), "char " + str(ord(ch))))
            ordinal += 1
            if "" in child:
                accepts.append(("ts_lex_keywords", s, SYMBOL_ID[child[""]]))
            kw_walk(child, s)

    kw_walk(kw_trie, 0)
    rows.sort(key=lambda r: (r[0], r[1], r[2]))
    accepts.sort()
    return rows, accepts


def write(name, header, rows):
    os.makedirs(OUTPUT_DIR, exist_ok=True)
    path = os.path.join(OUTPUT_DIR, name)
    with open(path, "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(header)
        for r in rows:
            out.writerow(r)


def main():
    count, dispatch, action_lists = build()
    L = LANGUAGE
    write("symbols.csv", ["language", "symbol_id", "name", "display_name", "kind", "visible", "named", "supertype"],
          [(L, SYMBOL_ID[s], s, s, "terminal" if s in TERMINALS else "nonterminal", "true",
            "false" if s in KEYWORDS or s in PUNCTUATION else "true", "false") for s in SYMBOLS])
    write("parse_dispatch.csv",
          ["language", "parse_state", "symbol_id", "symbol_name", "symbol_kind", "dispatch_kind", "next_state",
           "action_list_id"],
          [(L, s, SYMBOL_ID[sym], sym, "terminal" if sym in TERMINALS else "nonterminal", kind, nxt, lid)
           for s, sym, kind, nxt, lid in dispatch])
    actions = []
    for lid, acts in enumerate(action_lists, start=1):
        for ordinal, a in enumerate(acts):
            if a[0] == "SHIFT":
                actions.append((L, lid, ordinal, len(acts), "true", "SHIFT", a[1], "", "", 0, "", 0, 0, 0))
            elif a[0] == "ACCEPT":
                actions.append((L, lid, ordinal, len(acts), "true", "ACCEPT", 0, "", "", 0, "", 0, 0, 0))
            else:
                actions.append((L, lid, ordinal, len(acts), "true", "REDUCE", 0, "", "", a[1], "", a[2], 0, a[3]))
    write("parse_action_lists.csv",
          ["language", "action_list_id", "ordinal", "count", "reusable", "kind", "target_state", "c8", "c9",
           "lhs_symbol_id", "c11", "child_count", "dynamic_precedence", "production_id"], actions)
    write("lex_modes.csv", ["language", "parse_state", "lex_state", "external_lex_state", "reserved_word_set_id"],
          [(L, s, 0, 0, 0) for s in range(1, count + 1)])
    rows, accepts = lexer()
    write("lex_dispatch.csv",
          ["language", "lexer_function", "lex_state", "transition_ordinal", "predicate_kind", "next_state",
           "predicate_id", "codepoint", "note"],
          [(L,) + r for r in rows])
    write("lex_accepts.csv", ["language", "lexer_function", "lex_state", "c4", "symbol_id"],
          [(L, f, s, "", sym) for f, s, sym in accepts])
    predicates = [
        ("digit", 0, "RANGE", 48, 57),
        ("space", 0, "SET_CONTAINS", "blank", ""),
        ("identifier_start", 0, "RANGE", 97, 122),
        ("identifier_start", 1, "RANGE", 65, 90),
        ("identifier_start", 2, "OR", "", ""),
        ("identifier_start", 3, "PUSH_LOOKAHEAD", "", ""),
        ("identifier_start", 4, "PUSH_INT", 95, ""),
        ("identifier_start", 5, "CMP_EQ", "", ""),
        ("identifier_start", 6, "OR", "", ""),
        ("identifier_part", 0, "RANGE", 97, 122),
        ("identifier_part", 1, "RANGE", 65, 90),
        ("identifier_part", 2, "OR", "", ""),
        ("identifier_part", 3, "RANGE", 48, 57),
        ("identifier_part", 4, "OR", "", ""),
        ("identifier_part", 5, "PUSH_LOOKAHEAD", "", ""),
        ("identifier_part", 6, "PUSH_INT", 95, ""),
        ("identifier_part", 7, "CMP_EQ", "", ""),
        ("identifier_part", 8, "OR", "", ""),
    ]
    write("lex_predicate_bytecode.csv", ["predicate_id", "language", "c3", "ordinal", "opcode", "arg1", "arg2"],
          [(p, L, "", o, op, a1, a2) for p, o, op, a1, a2 in predicates])
    write("lex_character_sets.csv", ["language", "set_id", "c3", "start", "end"],
          [(L, "blank", "", 9, 10), (L, "blank", "", 13, 13), (L, "blank", "", 32, 32)])
    write("language_runtime_metadata.csv",
          ["language", "c2", "has_keyword_lexer", "c4", "keyword_capture_symbol"],
          [(L, "", "true", "", SYMBOL_ID["identifier"])])
    write("productions.csv", ["language", "production_id", "field_map_slice", "alias_sequence"],
          [(L, pid, "", "") for pid, _, _, _ in PRODUCTIONS])
    field_ids = {}
    for _, _, _, fields in PRODUCTIONS:
        for name in fields.values():
            field_ids.setdefault(name, len(field_ids) + 1)
    write("field_map.csv",
          ["language", "production_id", "c3", "field_id", "field_name", "c6", "child_index", "inherited"],
          [(L, pid, "", field_ids[name], name, "", child, "false")
           for pid, _, _, fields in PRODUCTIONS for child, name in sorted(fields.items())])
    write("source_coverage.csv", ["language", "files"], [(L, 1)])


if __name__ == "__main__":
    for operator_rules in (False, True):
        use_grammar(operator_rules)
        main()
