"""Random, seeded, terminating programs written in six source languages.

A program is first built as a small language-neutral tree (functions, typed
variables declared at the top of each body, statements, typed expressions),
then run by the checker below, which rejects a program that could overflow a
32-bit integer, divide by zero, index outside a list, loop too long or print a
number that the source languages write in different notations. A program the
checker accepts is written out in Python, C, R, Go, Java or Rust with the same
meaning in each (integer division and remainder follow the language's own
rule: floor in Python and R, truncation elsewhere).

Every tree node is a tuple whose first element names its kind:

expressions (the second element is the type: 'int', 'float', 'text', 'bool')
  ('lit', t, value)            ('var', t, name)
  ('bin', t, op, a, b)         op: + - * // % (int), + - * / (float)
  ('neg', t, a)                ('call', 'int', fname, [args])
  ('idx', 'int', list, e)      ('len', 'int', list)
  ('tofloat', 'float', e)      ('join', 'text', a, b)   ('str', 'text', e)  e an int,
                                                        only as a join's second operand
  ('cmp', 'bool', op, a, b)    ('and'|'or', 'bool', a, b)   ('not', 'bool', a)
statements
  ('assign', name, e)          ('print', e)
  ('if', [(cond, body), ...], else_body or None)
  ('while', cond, body)        ('for', var, start, stop, body)   stop exclusive
  ('foreach', var, list, body) ('break',)   ('continue',)
  ('append', list, e)          ('setidx', list, index, e)        ('return', e)
"""

import copy
import random

LANGUAGES = ("python", "c", "r", "go", "java", "rust")

# What each source language's writer below can express.
FEATURES = {
    "python": {"join", "append", "len", "foreach", "textcmp", "text", "numtext"},
    "c": {"textcmp", "text"},
    "r": {"join", "append", "len", "foreach", "textcmp", "text", "numtext"},
    "go": {"join", "append", "len", "foreach", "textcmp", "text"},
    "java": {"join", "append", "len", "foreach", "textcmp", "text", "numtext"},
    "rust": {"join", "append", "len", "textcmp", "text", "numtext"},
}

WORDS = ("ab", "cd", "x", "hello", "q", "zz", "abc")
INT_LIMIT = 2 ** 31 - 1
PRINT_INT_LIMIT = 99999  # R writes 1e+05 for 100000
FLOAT_LIMIT = 1e6
STEP_LIMIT = 20000


class Reject(Exception):
    """The checker found a program whose meaning is not the same everywhere."""


# ---------------------------------------------------------------- generation


class _Scope:
    def __init__(self):
        self.vars = {"int": [], "float": [], "text": []}
        self.lists = []  # (name, initial length, growable)
        self.loopvars = []  # int names readable but not assignable
        self.assignable = {"int": [], "float": [], "text": []}
        self.counters = []  # while-loop counters, declared with the other variables
        self.walked = set()  # lists a loop walks: not grown or changed inside it


class Generator:
    def __init__(self, seed, language):
        self.rng = random.Random(seed)
        self.lang = language
        self.feat = FEATURES[language]
        self.funcs = []  # (name, nparams, recursive)
        self.counter = 0

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    # expressions ---------------------------------------------------------

    def int_expr(self, sc, depth, allow_calls=True):
        r = self.rng
        if depth <= 0 or r.random() < 0.3:
            pool = sc.vars["int"] + sc.loopvars
            if pool and r.random() < 0.7:
                return ("var", "int", r.choice(pool))
            return ("lit", "int", r.randint(-9, 20))
        k = r.random()
        if k < 0.55:
            op = r.choice(["+", "+", "-", "-", "*", "//", "%"])
            a = self.int_expr(sc, depth - 1, allow_calls)
            if op in ("//", "%"):
                b = ("lit", "int", r.randint(2, 7))
            elif op == "*":
                b = ("lit", "int", r.randint(-3, 5))
            else:
                b = self.int_expr(sc, depth - 1, allow_calls)
            return ("bin", "int", op, a, b)
        if k < 0.62:
            return ("neg", "int", self.int_expr(sc, depth - 1, allow_calls))
        if k < 0.8 and allow_calls and self.funcs:
            name, nparams, recursive = r.choice(self.funcs)
            if recursive:
                args = [("lit", "int", r.randint(0, 6))] + [self.int_expr(sc, 1, False) for _ in range(nparams - 1)]
            else:
                args = [self.int_expr(sc, depth - 1, False) for _ in range(nparams)]
            return ("call", "int", name, args)
        if sc.lists:
            name, length, _ = r.choice(sc.lists)
            if "len" in self.feat and r.random() < 0.3:
                return ("len", "int", name)
            if sc.loopvars and r.random() < 0.3:
                return ("idx", "int", name, ("var", "int", r.choice(sc.loopvars)))
            return ("idx", "int", name, ("lit", "int", r.randint(0, length - 1)))
        return self.int_expr(sc, depth - 1, allow_calls)

    def float_expr(self, sc, depth):
        r = self.rng
        if depth <= 0 or r.random() < 0.3:
            if sc.vars["float"] and r.random() < 0.6:
                return ("var", "float", r.choice(sc.vars["float"]))
            if r.random() < 0.25:
                return ("tofloat", "float", self.int_expr(sc, 1))
            return ("lit", "float", r.choice([0.5, 1.5, 2.0, 2.5, 3.0, 0.25, 4.0, 7.5, 10.0, 1.0]))
        op = r.choice(["+", "-", "*", "/"])
        a = self.float_expr(sc, depth - 1)
        if op == "/":
            b = ("lit", "float", r.choice([2.0, 4.0, 0.5]))
        elif op == "*":
            b = ("lit", "float", r.choice([2.0, 0.5, 1.5, 3.0, -1.0]))
        else:
            b = self.float_expr(sc, depth - 1)
        return ("bin", "float", op, a, b)

    def text_expr(self, sc, depth):
        r = self.rng
        if depth <= 0 or "join" not in self.feat or r.random() < 0.4:
            if sc.vars["text"] and r.random() < 0.6:
                return ("var", "text", r.choice(sc.vars["text"]))
            return ("lit", "text", r.choice(WORDS))
        if "numtext" in self.feat and r.random() < 0.3:
            return ("join", "text", self.text_expr(sc, depth - 1), ("str", "text", self.int_expr(sc, 1)))
        return ("join", "text", self.text_expr(sc, depth - 1), self.text_expr(sc, depth - 1))

    def cond(self, sc, depth=2):
        r = self.rng
        k = r.random()
        if depth > 0 and k < 0.15:
            return (r.choice(["and", "or"]), "bool", self.cond(sc, depth - 1), self.cond(sc, depth - 1))
        if depth > 0 and k < 0.22:
            return ("not", "bool", self.cond(sc, depth - 1))
        op = r.choice(["<", "<=", ">", ">=", "==", "!="])
        t = r.random()
        if t < 0.15 and sc.vars["float"]:
            return ("cmp", "bool", op, self.float_expr(sc, 1), self.float_expr(sc, 1))
        if t < 0.25 and "textcmp" in self.feat and sc.vars["text"]:
            return ("cmp", "bool", r.choice(["==", "!="]), self.text_expr(sc, 1), self.text_expr(sc, 0))
        return ("cmp", "bool", op, self.int_expr(sc, 2), self.int_expr(sc, 1))

    # statements -----------------------------------------------------------

    def block(self, sc, n, depth, loops, in_func):
        return [self.stmt(sc, depth, loops, in_func) for _ in range(n)]

    def stmt(self, sc, depth, loops, in_func):
        r = self.rng
        k = r.random()
        if depth > 0 and k < 0.12:
            arms = [(self.cond(sc), self.block(sc, r.randint(1, 3), depth - 1, loops, in_func))]
            for _ in range(r.randint(0, 2)):
                arms.append((self.cond(sc), self.block(sc, r.randint(1, 2), depth - 1, loops, in_func)))
            other = self.block(sc, r.randint(1, 2), depth - 1, loops, in_func) if r.random() < 0.6 else None
            return ("if", arms, other)
        if depth > 0 and k < 0.22 and loops < 2:
            return self.loop(sc, depth, loops, in_func)
        if loops > 0 and k < 0.28:
            return ("if", [(self.cond(sc, 1), [(r.choice(["break", "continue"]),)])], None)
        if in_func and k < 0.31:
            return ("if", [(self.cond(sc, 1), [("return", self.int_expr(sc, 2, False))])], None)
        if not in_func and k < 0.45:
            t = r.random()
            if t < 0.5:
                return ("print", self.int_expr(sc, 3))
            if t < 0.75:
                return ("print", self.float_expr(sc, 2))
            if "text" in self.feat:
                return ("print", self.text_expr(sc, 2))
            return ("print", self.int_expr(sc, 2))
        free = [l for l in sc.lists if l[0] not in sc.walked]
        if free and k < 0.55:
            name, length, growable = r.choice(free)
            if growable and r.random() < 0.6:
                return ("append", name, self.int_expr(sc, 2))
            return ("setidx", name, ("lit", "int", r.randint(0, length - 1)), self.int_expr(sc, 2))
        t = r.random()
        if t < 0.65 or not (sc.assignable["float"] or sc.assignable["text"]):
            if sc.assignable["int"]:
                name = r.choice(sc.assignable["int"])
                if r.random() < 0.5:
                    e = ("bin", "int", r.choice(["+", "-"]), ("var", "int", name), self.int_expr(sc, 2))
                else:
                    e = self.int_expr(sc, 3)
                return ("assign", name, e)
            if in_func:
                return ("if", [(self.cond(sc, 1), [("return", self.int_expr(sc, 2, False))])], None)
            return ("print", self.int_expr(sc, 2))
        if t < 0.85 and sc.assignable["float"]:
            return ("assign", r.choice(sc.assignable["float"]), self.float_expr(sc, 2))
        if sc.assignable["text"]:
            return ("assign", r.choice(sc.assignable["text"]), self.text_expr(sc, 2))
        return ("assign", r.choice(sc.assignable["float"]), self.float_expr(sc, 2))

    def loop(self, sc, depth, loops, in_func):
        r = self.rng
        k = r.random()
        if k < 0.4:
            var = self.fresh("k")
            start = r.randint(0, 3)
            stop = start + r.randint(1, 6)
            sc.loopvars.append(var)
            body = self.block(sc, r.randint(1, 4), depth - 1, loops + 1, in_func)
            sc.loopvars.remove(var)
            return ("for", var, start, stop, body)
        if k < 0.6 and "foreach" in self.feat and sc.lists and sc.assignable["int"]:
            name = r.choice(sc.lists)[0]
            var = self.fresh("v")
            acc = r.choice(sc.assignable["int"])
            sc.loopvars.append(var)
            sc.walked.add(name)
            body = [("assign", acc, ("bin", "int", "+", ("var", "int", acc), ("var", "int", var)))]
            body += self.block(sc, r.randint(0, 2), depth - 1, loops + 1, in_func)
            sc.loopvars.remove(var)
            sc.walked.discard(name)
            return ("foreach", var, name, body)
        counter = self.fresh("c")
        sc.counters.append(counter)
        limit = r.randint(1, 8)
        body = [("assign", counter, ("bin", "int", "+", ("var", "int", counter), ("lit", "int", 1)))]
        sc.loopvars.append(counter)
        body += self.block(sc, r.randint(1, 4), depth - 1, loops + 1, in_func)
        sc.loopvars.remove(counter)
        return ("block", [("assign", counter, ("lit", "int", 0)),
                          ("while", ("cmp", "bool", "<", ("var", "int", counter), ("lit", "int", limit)), body)])

    def declare(self, sc, n_int, n_float, n_text, n_list, in_func):
        decls = []
        r = self.rng
        for _ in range(n_int):
            name = self.fresh("t" if in_func else "n")
            decls.append((name, "int", self.int_expr(sc, 2, not in_func)))
            sc.vars["int"].append(name)
            sc.assignable["int"].append(name)
        for _ in range(n_float):
            name = self.fresh("f")
            decls.append((name, "float", self.float_expr(sc, 1)))
            sc.vars["float"].append(name)
            sc.assignable["float"].append(name)
        for _ in range(n_text):
            name = self.fresh("s")
            decls.append((name, "text", self.text_expr(sc, 1)))
            sc.vars["text"].append(name)
            sc.assignable["text"].append(name)
        for _ in range(n_list):
            name = self.fresh("xs")
            values = [r.randint(-5, 30) for _ in range(r.randint(2, 5))]
            growable = "append" in self.feat and r.random() < 0.5
            decls.append((name, "list", (values, growable)))
            sc.lists.append((name, len(values), growable))
        return decls

    def function(self):
        r = self.rng
        name = self.fresh("g")
        recursive = r.random() < 0.35
        nparams = r.randint(1, 3)
        params = ["p%d" % i for i in range(nparams)]
        sc = _Scope()
        sc.vars["int"] = list(params)
        locals_ = self.declare(sc, r.randint(0, 2), 0, 0, 0, True)
        if recursive:
            # f(n, ...): n counts down to zero, so the depth is the first argument
            base = ("if", [(("cmp", "bool", "<=", ("var", "int", "p0"), ("lit", "int", 0)),
                            [("return", self.int_expr(sc, 1, False))])], None)
            body = [base] + self.block(sc, r.randint(0, 2), 1, 0, True)
            self.funcs.append((name, nparams, True))
            args = [("bin", "int", "-", ("var", "int", "p0"), ("lit", "int", 1))]
            args += [self.int_expr(sc, 1, False) for _ in range(nparams - 1)]
            ret = ("bin", "int", r.choice(["+", "-"]), ("call", "int", name, args), self.int_expr(sc, 1, False))
        else:
            body = self.block(sc, r.randint(1, 4), 2, 0, True)
            ret = self.int_expr(sc, 2, False)
            self.funcs.append((name, nparams, False))
        for c in sc.counters:
            locals_.append((c, "int", ("lit", "int", 0)))
        # every local is read (Go refuses a local that is never read)
        for lname, _, _ in locals_:
            ret = ("bin", "int", "+", ret, ("var", "int", lname))
        return {"name": name, "params": params, "locals": locals_, "body": body + [("return", ret)],
                "recursive": recursive}

    def program(self):
        r = self.rng
        funcs = [self.function() for _ in range(r.randint(0, 3))]
        sc = _Scope()
        ntext = r.randint(0, 2) if "text" in self.feat else 0
        decls = self.declare(sc, r.randint(1, 4), r.randint(0, 2), ntext, r.randint(0, 2), False)
        body = self.block(sc, r.randint(4, 12), 3, 0, False)
        for c in sc.counters:
            decls.append((c, "int", ("lit", "int", 0)))
        # the last values of every variable are printed (Go refuses unread ones)
        for name, typ, _ in decls:
            if typ != "list":
                body.append(("print", ("var", typ, name)))
            else:
                body.append(("print", ("idx", "int", name, ("lit", "int", 0))))
        return {"funcs": funcs, "decls": decls, "body": body}


# ------------------------------------------------------------------ checking


class _Return(Exception):
    def __init__(self, value):
        self.value = value


class _Break(Exception):
    pass


class _Continue(Exception):
    pass


def _sig_digits(x):
    text = repr(abs(x))
    if "e" in text:
        return 99
    digits = text.replace(".", "").lstrip("0").rstrip("0")
    return len(digits)


class Checker:
    """Runs a program tree with the integer rules of `language`; raises Reject
    when the program is not portable."""

    def __init__(self, program, language):
        self.prog = program
        self.floor = language in ("python", "r")
        self.funcs = {f["name"]: f for f in program["funcs"]}
        self.steps = 0
        self.depth = 0
        self.out = []

    def num(self, t, v):
        if t == "int":
            if abs(v) > INT_LIMIT:
                raise Reject("int range")
        elif t == "float":
            if abs(v) >= FLOAT_LIMIT or (v * 1024) != int(v * 1024):
                raise Reject("float range")
        return v

    def expr(self, e, env):
        k = e[0]
        if k == "lit":
            return e[2]
        if k == "var":
            return env[e[2]]
        if k == "bin":
            a, b = self.expr(e[3], env), self.expr(e[4], env)
            op = e[2]
            if op == "+":
                v = a + b
            elif op == "-":
                v = a - b
            elif op == "*":
                v = a * b
            elif op == "/":
                if b == 0:
                    raise Reject("div zero")
                v = a / b
            else:
                if b == 0:
                    raise Reject("div zero")
                q = a // b
                if not self.floor and q < 0 and q * b != a:
                    q += 1
                v = q if op == "//" else a - q * b
            return self.num(e[1], v)
        if k == "neg":
            return self.num(e[1], -self.expr(e[2], env))
        if k == "tofloat":
            return self.num("float", float(self.expr(e[2], env)))
        if k == "call":
            f = self.funcs[e[2]]
            args = [self.expr(a, env) for a in e[3]]
            self.depth += 1
            if self.depth > 30:
                raise Reject("depth")
            local = dict(zip(f["params"], args))
            try:
                for name, _, init in f["locals"]:
                    local[name] = self.expr(init, local)
                self.block(f["body"], local)
                raise Reject("no return")
            except _Return as r:
                return r.value
            finally:
                self.depth -= 1
        if k == "idx":
            xs = env[e[2]]
            i = self.expr(e[3], env)
            if not 0 <= i < len(xs):
                raise Reject("index")
            return xs[i]
        if k == "len":
            return len(env[e[2]])
        if k == "str":
            v = self.expr(e[2], env)
            if abs(v) > PRINT_INT_LIMIT:
                raise Reject("int written as text")
            return str(v)
        if k == "join":
            v = self.expr(e[2], env) + self.expr(e[3], env)
            if len(v) > 200:
                raise Reject("text length")
            return v
        if k == "cmp":
            a, b = self.expr(e[3], env), self.expr(e[4], env)
            return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "==": a == b, "!=": a != b}[e[2]]
        if k == "and":
            return self.expr(e[2], env) and self.expr(e[3], env)
        if k == "or":
            return self.expr(e[2], env) or self.expr(e[3], env)
        if k == "not":
            return not self.expr(e[2], env)
        raise AssertionError(k)

    def block(self, body, env):
        for s in body:
            self.stmt(s, env)

    def stmt(self, s, env):
        self.steps += 1
        if self.steps > STEP_LIMIT:
            raise Reject("steps")
        k = s[0]
        if k == "assign":
            env[s[1]] = self.expr(s[2], env)
        elif k == "print":
            v = self.expr(s[1], env)
            t = s[1][1]
            if t == "int" and abs(v) > PRINT_INT_LIMIT:
                raise Reject("printed int")
            if t == "float":
                if v == 0 and str(v).startswith("-"):
                    raise Reject("negative zero")
                if v != 0 and not (0.001 <= abs(v) < 1e5) or _sig_digits(v) > 6:
                    raise Reject("printed float")
            self.out.append(v)
        elif k == "if":
            for c, body in s[1]:
                if self.expr(c, env):
                    self.block(body, env)
                    return
            if s[2]:
                self.block(s[2], env)
        elif k == "block":
            self.block(s[1], env)
        elif k == "while":
            while self.expr(s[1], env):
                self.steps += 1
                if self.steps > STEP_LIMIT:
                    raise Reject("steps")
                try:
                    self.block(s[2], env)
                except _Break:
                    break
                except _Continue:
                    continue
        elif k == "for":
            for i in range(s[2], s[3]):
                env[s[1]] = i
                try:
                    self.block(s[4], env)
                except _Break:
                    break
                except _Continue:
                    continue
            env.pop(s[1], None)
        elif k == "foreach":
            for v in list(env[s[2]]):
                env[s[1]] = v
                try:
                    self.block(s[3], env)
                except _Break:
                    break
                except _Continue:
                    continue
            env.pop(s[1], None)
        elif k == "break":
            raise _Break()
        elif k == "continue":
            raise _Continue()
        elif k == "append":
            env[s[1]].append(self.expr(s[2], env))
            if len(env[s[1]]) > 60:
                raise Reject("list length")
        elif k == "setidx":
            i = self.expr(s[2], env)
            if not 0 <= i < len(env[s[1]]):
                raise Reject("index")
            env[s[1]][i] = self.expr(s[3], env)
        elif k == "return":
            raise _Return(self.expr(s[1], env))
        else:
            raise AssertionError(k)

    def run(self):
        env = {}
        for name, typ, init in self.prog["decls"]:
            env[name] = list(init[0]) if typ == "list" else self.expr(init, env)
        self.block(self.prog["body"], env)
        return self.out


def check(program, language):
    """True when `program` runs to its end and means the same in every language."""
    try:
        Checker(program, language).run()
        return True
    except (Reject, RecursionError, KeyError):
        return False


def generate(seed, language, tries=200):
    """The tree of a checked program for `language`, from `seed`."""
    for attempt in range(tries):
        prog = Generator(seed * 1000 + attempt, language).program()
        if check(prog, language):
            return prog
    raise RuntimeError("no portable program from seed %d" % seed)


# ------------------------------------------------------------------ writing


def _lit(lang, t, v):
    if t == "int":
        return str(v) if v >= 0 else "(%d)" % v
    if t == "float":
        text = repr(float(v))
        return text if v >= 0 else "(%s)" % text
    if t == "text":
        return '"%s"' % v
    raise AssertionError(t)


class Writer:
    indent_unit = "    "

    def __init__(self, program, lang):
        self.prog = program
        self.lang = lang
        self.growable = {name: init[1] for name, typ, init in program["decls"] if typ == "list"}
        self.lines = []

    def emit(self, depth, text):
        self.lines.append(self.indent_unit * depth + text)

    # expressions shared by the C-like writers; the others override pieces
    def expr(self, e):
        k = e[0]
        if k == "lit":
            return _lit(self.lang, e[1], e[2])
        if k == "var":
            return e[2]
        if k == "bin":
            return "%s %s %s" % (self.operand(e[3], e[2], False), self.binop(e[2]), self.operand(e[4], e[2], True))
        if k == "neg":
            return "-%s" % self.operand(e[2], "neg", False)
        if k == "call":
            return "%s(%s)" % (e[2], ", ".join(self.expr(a) for a in e[3]))
        if k == "cmp":
            return self.compare(e)
        if k in ("and", "or"):
            return "%s %s %s" % (self.logical_operand(e[2]), self.logic(k), self.logical_operand(e[3]))
        if k == "not":
            return "%s(%s)" % (self.logic("not"), self.expr(e[2]))
        return self.special(e)

    def binop(self, op):
        return "/" if op == "//" else op

    PREC = {"+": 1, "-": 1, "*": 2, "/": 2, "//": 2, "%": 2}

    def operand(self, child, op, right):
        """`child` written as an operand of `op`, in parentheses only where
        the languages' precedence needs them (R's %% and %/% bind tighter
        than * and /, so they are always enclosed there)."""
        text = self.expr(child)
        if child[0] == "neg":
            return "(%s)" % text
        if child[0] != "bin":
            return text
        if op == "neg":
            return "(%s)" % text
        if self.lang == "r" and (child[2] in ("//", "%") or op in ("//", "%")):
            return "(%s)" % text
        cp, pp = self.PREC[child[2]], self.PREC[op]
        if cp < pp or (right and cp == pp):
            return "(%s)" % text
        return text

    def logical_operand(self, x):
        return self.expr(x) if x[0] == "cmp" else "(%s)" % self.expr(x)

    def logic(self, k):
        return {"and": "&&", "or": "||", "not": "!"}[k]

    def compare(self, e):
        return "%s %s %s" % (self.expr(e[3]), e[2], self.expr(e[4]))

    def body(self, stmts, depth):
        for s in stmts:
            self.stmt(s, depth)

    def text(self):
        self.write()
        return "\n".join(self.lines) + "\n"


class PythonWriter(Writer):
    def binop(self, op):
        return op

    def body(self, stmts, depth):
        Writer.body(self, stmts, depth)
        if not stmts and type(self) is PythonWriter:
            self.emit(depth, "pass")

    def logic(self, k):
        return {"and": "and", "or": "or", "not": "not "}[k]

    def special(self, e):
        k = e[0]
        if k == "idx":
            return "%s[%s]" % (e[2], self.expr(e[3]))
        if k == "len":
            return "len(%s)" % e[2]
        if k == "tofloat":
            return "float(%s)" % self.expr(e[2])
        if k == "str":
            return "str(%s)" % self.expr(e[2])
        if k == "join":
            return "(%s + %s)" % (self.expr(e[2]), self.expr(e[3]))
        raise AssertionError(k)

    def stmt(self, s, d):
        k = s[0]
        if k == "assign":
            self.emit(d, "%s = %s" % (s[1], self.expr(s[2])))
        elif k == "print":
            self.emit(d, "print(%s)" % self.expr(s[1]))
        elif k == "if":
            for i, (c, body) in enumerate(s[1]):
                self.emit(d, "%s %s:" % ("if" if i == 0 else "elif", self.expr(c)))
                self.body(body, d + 1)
            if s[2]:
                self.emit(d, "else:")
                self.body(s[2], d + 1)
        elif k == "block":
            self.body(s[1], d)
        elif k == "while":
            self.emit(d, "while %s:" % self.expr(s[1]))
            self.body(s[2], d + 1)
        elif k == "for":
            self.emit(d, "for %s in range(%d, %d):" % (s[1], s[2], s[3]))
            self.body(s[4], d + 1)
        elif k == "foreach":
            self.emit(d, "for %s in %s:" % (s[1], s[2]))
            self.body(s[3], d + 1)
        elif k in ("break", "continue"):
            self.emit(d, k)
        elif k == "append":
            self.emit(d, "%s.append(%s)" % (s[1], self.expr(s[2])))
        elif k == "setidx":
            self.emit(d, "%s[%s] = %s" % (s[1], self.expr(s[2]), self.expr(s[3])))
        elif k == "return":
            self.emit(d, "return %s" % self.expr(s[1]))

    def decl(self, d, name, typ, init):
        if typ == "list":
            self.emit(d, "%s = [%s]" % (name, ", ".join(str(v) for v in init[0])))
        else:
            self.emit(d, "%s = %s" % (name, self.expr(init)))

    def write(self):
        for f in self.prog["funcs"]:
            self.emit(0, "def %s(%s):" % (f["name"], ", ".join(f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(1, name, typ, init)
            self.body(f["body"], 1)
            self.emit(0, "")
        for name, typ, init in self.prog["decls"]:
            self.decl(0, name, typ, init)
        self.body(self.prog["body"], 0)


class RWriter(PythonWriter):
    indent_unit = "  "

    def binop(self, op):
        return {"//": "%/%", "%": "%%"}.get(op, op)

    def logic(self, k):
        return {"and": "&&", "or": "||", "not": "!"}[k]

    def special(self, e):
        k = e[0]
        if k == "idx":
            i = e[3]
            if i[0] == "lit":
                return "%s[%d]" % (e[2], i[2] + 1)
            return "%s[%s + 1]" % (e[2], self.expr(i))
        if k == "len":
            return "length(%s)" % e[2]
        if k in ("tofloat", "str"):
            return self.expr(e[2])
        if k == "join":
            return "paste0(%s, %s)" % (self.expr(e[2]), self.expr(e[3]))
        raise AssertionError(k)

    def stmt(self, s, d):
        k = s[0]
        if k == "assign":
            self.emit(d, "%s <- %s" % (s[1], self.expr(s[2])))
        elif k == "print":
            self.emit(d, "print(%s)" % self.expr(s[1]))
        elif k == "if":
            for i, (c, body) in enumerate(s[1]):
                if i == 0:
                    self.emit(d, "if (%s) {" % self.expr(c))
                else:
                    self.lines[-1] += " else if (%s) {" % self.expr(c)
                self.body(body, d + 1)
                self.emit(d, "}")
            if s[2]:
                self.lines[-1] += " else {"
                self.body(s[2], d + 1)
                self.emit(d, "}")
        elif k == "block":
            self.body(s[1], d)
        elif k == "while":
            self.emit(d, "while (%s) {" % self.expr(s[1]))
            self.body(s[2], d + 1)
            self.emit(d, "}")
        elif k == "for":
            self.emit(d, "for (%s in %d:%d) {" % (s[1], s[2], s[3] - 1))
            self.body(s[4], d + 1)
            self.emit(d, "}")
        elif k == "foreach":
            self.emit(d, "for (%s in %s) {" % (s[1], s[2]))
            self.body(s[3], d + 1)
            self.emit(d, "}")
        elif k == "break":
            self.emit(d, "break")
        elif k == "continue":
            self.emit(d, "next")
        elif k == "append":
            self.emit(d, "%s <- c(%s, %s)" % (s[1], s[1], self.expr(s[2])))
        elif k == "setidx":
            self.emit(d, "%s <- %s" % (self.special(("idx", "int", s[1], s[2])), self.expr(s[3])))
        elif k == "return":
            self.emit(d, "return(%s)" % self.expr(s[1]))

    def decl(self, d, name, typ, init):
        if typ == "list":
            self.emit(d, "%s <- c(%s)" % (name, ", ".join(str(v) for v in init[0])))
        else:
            self.emit(d, "%s <- %s" % (name, self.expr(init)))

    def write(self):
        for f in self.prog["funcs"]:
            self.emit(0, "%s <- function(%s) {" % (f["name"], ", ".join(f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(1, name, typ, init)
            self.body(f["body"], 1)
            self.emit(0, "}")
        for name, typ, init in self.prog["decls"]:
            self.decl(0, name, typ, init)
        self.body(self.prog["body"], 0)


class CLikeWriter(Writer):
    """Braces, `;`, typed declarations: C, Go, Java and Rust differ in the hooks."""

    def stmt(self, s, d):
        k = s[0]
        if k == "assign":
            self.emit(d, "%s = %s;" % (s[1], self.expr(s[2])))
        elif k == "print":
            self.emit(d, self.print_stmt(s[1]))
        elif k == "if":
            for i, (c, body) in enumerate(s[1]):
                if i == 0:
                    self.emit(d, "if %s {" % self.cond_text(c))
                else:
                    self.lines[-1] += " else if %s {" % self.cond_text(c)
                self.body(body, d + 1)
                self.emit(d, "}")
            if s[2]:
                self.lines[-1] += " else {"
                self.body(s[2], d + 1)
                self.emit(d, "}")
        elif k == "block":
            self.body(s[1], d)
        elif k == "while":
            self.emit(d, self.while_head(s[1]))
            self.body(s[2], d + 1)
            self.emit(d, "}")
        elif k == "for":
            self.emit(d, self.for_head(s[1], s[2], s[3]))
            self.body(s[4], d + 1)
            self.emit(d, "}")
        elif k == "foreach":
            self.emit(d, self.foreach_head(s[1], s[2]))
            self.body(s[3], d + 1)
            self.emit(d, "}")
        elif k in ("break", "continue"):
            self.emit(d, k + ";")
        elif k == "append":
            self.emit(d, self.append_stmt(s[1], self.expr(s[2])))
        elif k == "setidx":
            self.emit(d, self.setidx_stmt(s[1], s[2], self.expr(s[3])))
        elif k == "return":
            self.emit(d, "return %s;" % self.expr(s[1]))

    def cond_text(self, c):
        t = self.expr(c)
        return t if t.startswith("(") and _balanced_outer(t) else "(%s)" % t

    def while_head(self, c):
        return "while %s {" % self.cond_text(c)

    def for_head(self, var, a, b):
        return "for (int %s = %d; %s < %d; %s++) {" % (var, a, var, b, var)

    def setidx_stmt(self, name, i, value):
        return "%s[%s] = %s;" % (name, self.expr(i), value)

    def special(self, e):
        k = e[0]
        if k == "idx":
            return "%s[%s]" % (e[2], self.expr(e[3]))
        if k == "tofloat":
            return "((double) (%s))" % self.expr(e[2])
        if k == "join":
            return "(%s + %s)" % (self.expr(e[2]), self.expr(e[3]))
        raise AssertionError(k)


def _balanced_outer(t):
    depth = 0
    for i, ch in enumerate(t):
        depth += ch == "("
        depth -= ch == ")"
        if depth == 0 and i < len(t) - 1:
            return False
    return True


class CWriter(CLikeWriter):
    TYPES = {"int": "int", "float": "double", "text": "const char *"}

    def print_stmt(self, e):
        fmt = {"int": "%d", "float": "%g", "text": "%s"}[e[1]]
        return 'printf("%s\\n", %s);' % (fmt, self.expr(e))

    def compare(self, e):
        if e[3][1] == "text":
            return "strcmp(%s, %s) %s 0" % (self.expr(e[3]), self.expr(e[4]), e[2])
        return Writer.compare(self, e)

    def decl(self, d, name, typ, init):
        if typ == "list":
            self.emit(d, "int %s[] = {%s};" % (name, ", ".join(str(v) for v in init[0])))
        else:
            t = self.TYPES[typ]
            self.emit(d, "%s%s%s = %s;" % (t, "" if t.endswith("*") else " ", name, self.expr(init)))

    def write(self):
        self.emit(0, "#include <stdio.h>")
        self.emit(0, "#include <string.h>")
        self.emit(0, "")
        for f in self.prog["funcs"]:
            self.emit(0, "int %s(%s) {" % (f["name"], ", ".join("int " + p for p in f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(1, name, typ, init)
            self.body(f["body"], 1)
            self.emit(0, "}")
            self.emit(0, "")
        self.emit(0, "int main(void) {")
        for name, typ, init in self.prog["decls"]:
            self.decl(1, name, typ, init)
        self.body(self.prog["body"], 1)
        self.emit(1, "return 0;")
        self.emit(0, "}")


class GoWriter(CLikeWriter):
    indent_unit = "\t"

    def print_stmt(self, e):
        return "fmt.Println(%s)" % self.expr(e)

    def stmt(self, s, d):
        CLikeWriter.stmt(self, s, d)
        if self.lines[-1].endswith(";"):
            self.lines[-1] = self.lines[-1][:-1]

    def while_head(self, c):
        return "for %s {" % self.expr(c)

    def cond_text(self, c):
        return self.expr(c)

    def for_head(self, var, a, b):
        return "for %s := %d; %s < %d; %s++ {" % (var, a, var, b, var)

    def foreach_head(self, var, name):
        return "for _, %s := range %s {" % (var, name)

    def append_stmt(self, name, value):
        return "%s = append(%s, %s)" % (name, name, value)

    def special(self, e):
        k = e[0]
        if k == "len":
            return "len(%s)" % e[2]
        if k == "tofloat":
            return "float64(%s)" % self.expr(e[2])
        return CLikeWriter.special(self, e)

    def decl(self, d, name, typ, init):
        if typ == "list":
            self.emit(d, "%s := []int{%s}" % (name, ", ".join(str(v) for v in init[0])))
        else:
            self.emit(d, "%s := %s" % (name, self.expr(init)))

    def write(self):
        self.emit(0, "package main")
        self.emit(0, "")
        self.emit(0, 'import "fmt"')
        self.emit(0, "")
        for f in self.prog["funcs"]:
            self.emit(0, "func %s(%s) int {" % (f["name"], ", ".join(p + " int" for p in f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(1, name, typ, init)
            self.body(f["body"], 1)
            self.emit(0, "}")
            self.emit(0, "")
        self.emit(0, "func main() {")
        for name, typ, init in self.prog["decls"]:
            self.decl(1, name, typ, init)
        self.body(self.prog["body"], 1)
        self.emit(0, "}")


class JavaWriter(CLikeWriter):
    TYPES = {"int": "int", "float": "double", "text": "String"}

    def print_stmt(self, e):
        return "System.out.println(%s);" % self.expr(e)

    def compare(self, e):
        if e[3][1] == "text":
            eq = "%s.equals(%s)" % (self.expr(e[3]), self.expr(e[4]))
            return eq if e[2] == "==" else "!%s" % eq
        if all(x[0] == "idx" and self.growable.get(x[2]) for x in e[3:5]):
            # two Integer objects compare as references: unbox one
            return "(%s + 0) %s %s" % (self.expr(e[3]), e[2], self.expr(e[4]))
        return Writer.compare(self, e)

    def foreach_head(self, var, name):
        return "for (int %s : %s) {" % (var, name)

    def append_stmt(self, name, value):
        return "%s.add(%s);" % (name, value)

    def setidx_stmt(self, name, i, value):
        if self.growable.get(name):
            return "%s.set(%s, %s);" % (name, self.expr(i), value)
        return CLikeWriter.setidx_stmt(self, name, i, value)

    def special(self, e):
        k = e[0]
        if k == "idx" and self.growable.get(e[2]):
            return "%s.get(%s)" % (e[2], self.expr(e[3]))
        if k == "len":
            return "%s.size()" % e[2] if self.growable.get(e[2]) else "%s.length" % e[2]
        if k == "str":
            return "(%s)" % self.expr(e[2])
        return CLikeWriter.special(self, e)

    def decl(self, d, name, typ, init):
        if typ == "list":
            if init[1]:
                self.emit(d, "List<Integer> %s = new ArrayList<>();" % name)
                for v in init[0]:
                    self.emit(d, "%s.add(%s);" % (name, v))
            else:
                self.emit(d, "int[] %s = {%s};" % (name, ", ".join(str(v) for v in init[0])))
        else:
            self.emit(d, "%s %s = %s;" % (self.TYPES[typ], name, self.expr(init)))

    def write(self):
        self.emit(0, "import java.util.*;")
        self.emit(0, "")
        self.emit(0, "public class Main {")
        for f in self.prog["funcs"]:
            self.emit(1, "static int %s(%s) {" % (f["name"], ", ".join("int " + p for p in f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(2, name, typ, init)
            self.body(f["body"], 2)
            self.emit(1, "}")
            self.emit(0, "")
        self.emit(1, "public static void main(String[] args) {")
        for name, typ, init in self.prog["decls"]:
            self.decl(2, name, typ, init)
        self.body(self.prog["body"], 2)
        self.emit(1, "}")
        self.emit(0, "}")


class RustWriter(CLikeWriter):
    TYPES = {"int": "i64", "float": "f64", "text": "String"}

    def print_stmt(self, e):
        return 'println!("{}", %s);' % self.expr(e)

    def cond_text(self, c):
        return self.expr(c)

    def while_head(self, c):
        return "while %s {" % self.expr(c)

    def for_head(self, var, a, b):
        return "for %s in %d..%d {" % (var, a, b)

    def append_stmt(self, name, value):
        return "%s.push(%s);" % (name, value)

    def index(self, i):
        return str(i[2]) if i[0] == "lit" else "(%s) as usize" % self.expr(i)

    def setidx_stmt(self, name, i, value):
        return "%s[%s] = %s;" % (name, self.index(i), value)

    def expr(self, e):
        if e[0] == "lit" and e[1] == "text":
            return 'String::from("%s")' % e[2]
        if e[0] == "var" and e[1] == "text":
            return "%s.clone()" % e[2]
        if e[0] == "cmp" and e[3][1] == "text":
            a, b = [x[2] if x[0] == "var" else '"%s"' % x[2] if x[0] == "lit" else self.expr(x) for x in e[3:5]]
            return "%s %s %s" % (a, e[2], b)
        return CLikeWriter.expr(self, e)

    def special(self, e):
        k = e[0]
        if k == "idx":
            return "%s[%s]" % (e[2], self.index(e[3]))
        if k == "len":
            return "(%s.len() as i64)" % e[2]
        if k == "tofloat":
            return "((%s) as f64)" % self.expr(e[2])
        if k == "join":
            parts = ['"%s"' % a[2] if a[0] == "lit" else a[2] if a[0] == "var" else
                     self.expr(a[2]) if a[0] == "str" else self.expr(a) for a in e[2:4]]
            return 'format!("{}{}", %s, %s)' % tuple(parts)
        raise AssertionError(k)

    def decl(self, d, name, typ, init):
        if typ == "list":
            self.emit(d, "let mut %s: Vec<i64> = vec![%s];" % (name, ", ".join(str(v) for v in init[0])))
        else:
            self.emit(d, "let mut %s: %s = %s;" % (name, self.TYPES[typ], self.expr(init)))

    def write(self):
        for f in self.prog["funcs"]:
            self.emit(0, "fn %s(%s) -> i64 {" % (f["name"], ", ".join(p + ": i64" for p in f["params"])))
            for name, typ, init in f["locals"]:
                self.decl(1, name, typ, init)
            self.body(f["body"], 1)
            self.emit(0, "}")
            self.emit(0, "")
        self.emit(0, "fn main() {")
        for name, typ, init in self.prog["decls"]:
            self.decl(1, name, typ, init)
        self.body(self.prog["body"], 1)
        self.emit(0, "}")


WRITERS = {"python": PythonWriter, "r": RWriter, "c": CWriter, "go": GoWriter, "java": JavaWriter,
           "rust": RustWriter}


def render(program, language):
    """The text of `program` in `language`."""
    return WRITERS[language](program, language).text()


# ------------------------------------------------------------------ shrinking


def _statement_paths(body, prefix=()):
    """Paths (indices through nested bodies) of every statement, innermost last."""
    paths = []
    for i, s in enumerate(body):
        here = prefix + (i,)
        paths.append(here)
        for j, sub in enumerate(_children(s)):
            paths.extend(_statement_paths(sub, here + (j,)))
    return paths


def _children(s):
    k = s[0]
    if k == "if":
        kids = [b for _, b in s[1]]
        if s[2]:
            kids.append(s[2])
        return kids
    if k in ("block", "while"):
        return [s[1] if k == "block" else s[2]]
    if k == "for":
        return [s[4]]
    if k == "foreach":
        return [s[3]]
    return []


def _delete(body, path):
    """A copy of `body` without the statement at `path`."""
    body = copy.deepcopy(body)
    #: even positions index statements, odd positions pick a child body
    target = body
    i = 0
    while i < len(path) - 1:
        stmt = target[path[i]]
        target = _children(stmt)[path[i + 1]]
        i += 2
    del target[path[-1]]
    return body


def reductions(program):
    """Smaller variants of `program`, larger cuts first: a whole function, a
    statement of main or of a function, an unused declaration."""
    out = []
    used = _names_used(program)
    for i, f in enumerate(program["funcs"]):
        if f["name"] not in used - {f["name"]} or not _called_elsewhere(program, f["name"]):
            p = copy.deepcopy(program)
            del p["funcs"][i]
            out.append(p)
    n = len(program["body"])
    chunk = n // 2
    while chunk >= 2:
        for start in range(0, n - chunk + 1, chunk):
            p = copy.deepcopy(program)
            del p["body"][start:start + chunk]
            out.append(p)
        chunk //= 2
    for path in _statement_paths(program["body"]):
        p = copy.deepcopy(program)
        p["body"] = _delete(program["body"], path)
        out.append(p)
    for i, f in enumerate(program["funcs"]):
        for path in _statement_paths(f["body"]):
            if len(path) == 1 and path[0] == len(f["body"]) - 1:
                continue  # the final return stays
            p = copy.deepcopy(program)
            p["funcs"][i]["body"] = _delete(f["body"], path)
            out.append(p)
        for j, (name, _, _) in enumerate(f["locals"]):
            p = copy.deepcopy(program)
            del p["funcs"][i]["locals"][j]
            out.append(p)
    for i, (name, _, _) in enumerate(program["decls"]):
        p = copy.deepcopy(program)
        del p["decls"][i]
        out.append(p)
    return out


def _walk(node, names):
    if isinstance(node, tuple):
        if node and node[0] in ("var", "call") and len(node) > 2:
            names.add(node[2])
        if node and node[0] in ("idx", "len") and len(node) > 2:
            names.add(node[2])
        for part in node:
            _walk(part, names)
    elif isinstance(node, list):
        for part in node:
            _walk(part, names)
    elif isinstance(node, dict):
        for part in node.values():
            _walk(part, names)


def _names_used(program):
    names = set()
    _walk(program["body"], names)
    _walk([d[2] for d in program["decls"] if d[1] != "list"], names)
    for f in program["funcs"]:
        _walk(f["body"], names)
        _walk([d[2] for d in f["locals"]], names)
    return names


def _called_elsewhere(program, fname):
    names = set()
    _walk(program["body"], names)
    _walk([d[2] for d in program["decls"] if d[1] != "list"], names)
    for f in program["funcs"]:
        if f["name"] != fname:
            _walk(f["body"], names)
            _walk([d[2] for d in f["locals"]], names)
    return fname in names


def size(program):
    return len(_statement_paths(program["body"])) + sum(
        len(_statement_paths(f["body"])) + len(f["locals"]) + 1 for f in program["funcs"]) + len(program["decls"])
