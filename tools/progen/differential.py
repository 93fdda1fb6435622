"""Differential runs: each generated program is run with its own toolchain,
translated by crossprobe into every target asked for, and each translation is
built, run and its output compared with the source's, line by line and byte
for byte (only R's print conventions, the `[1] ` index prefix and the quotes
around a printed text, are taken off R's output on either side).

Each pair (program, target) ends in one class:
  pass, refusal, compile error, run-time error, number text, WRONG OUTPUT
where "number text" is output that holds the same values as the source's but
writes some number in another form (27.0 for 27, 0.333333 for
0.3333333333333333, 1e+06 for 1000000); WRONG OUTPUT is any other difference.
A program whose source does not run is counted apart as a generator fault.
A failing pair is shrunk by deleting statements while the same class of fault
(with the same first compiler or run-time message) remains.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

import generator

PASS, REFUSAL, COMPILE, RUNTIME, NUMTEXT, WRONG, SOURCE = (
    "pass", "refusal", "compile error", "run-time error", "number text", "WRONG OUTPUT", "source fault")
CLASSES = (PASS, REFUSAL, COMPILE, RUNTIME, NUMTEXT, WRONG)

# The file a text is written to, the tool that must be installed, the build
# command (None: nothing to build) and the run command, all run in the
# program's own directory. The go cache is shared through the environment.
TOOLCHAINS = {
    "r": ("program.R", "Rscript", None, "Rscript program.R"),
    "python": ("program.py", "python3", None, "python3 program.py"),
    "c": ("program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm", "./prog"),
    "cpp": ("program.cpp", "g++", "g++ -std=c++17 -w program.cpp -o prog", "./prog"),
    "go": ("program.go", "go", "GO111MODULE=off go build -o prog program.go", "./prog"),
    "rust": ("program.rs", "rustc", "rustc -A warnings program.rs -o prog", "./prog"),
    "java": ("Main.java", "javac", "javac -nowarn Main.java", "java -Xshare:auto -XX:TieredStopAtLevel=1 -cp . Main"),
    "kotlin": ("program.kt", "kotlinc", "kotlinc -nowarn program.kt -include-runtime -d prog.jar",
               "java -jar prog.jar"),
    "nim": ("program.nim", "nim",
            'nim c --hints:off --warnings:off --nimcache:"$PWD/.nimcache" -o:prog program.nim', "./prog"),
    "csharp": ("program.cs", "mcs", "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs",
               "mono prog.exe"),
    "julia": ("program.jl", "julia", None, "julia program.jl"),
    "zig": ("program.zig", "zig", None, "zig run program.zig"),
    "swift": ("program.swift", "swiftc", "swiftc program.swift -o prog", "./prog"),
}
TARGETS = ("r", "go", "python", "rust", "c", "cpp", "nim", "csharp", "java", "kotlin", "julia", "zig", "swift")

BUILD_SECONDS = 300
RUN_SECONDS = 20


def installed_targets():
    return [t for t in TARGETS if shutil.which(TOOLCHAINS[t][1])]


def program_seed(seed, language, index):
    return zlib.crc32(("%d:%s:%d" % (seed, language, index)).encode())


# ------------------------------------------------------------------ running


class Run:
    """What building and running one text gave."""

    def __init__(self, built, build_log, status, out, err):
        self.built, self.build_log, self.status, self.out, self.err = built, build_log, status, out, err


def _shell(cmd, cwd, env, seconds):
    try:
        p = subprocess.run(["sh", "-c", cmd], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=seconds)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        return 124, (e.stdout or b"").decode("utf-8", "replace"), "timed out after %ds" % seconds


def build_and_run(directory, language, text, cache):
    os.makedirs(directory, exist_ok=True)
    file, _, build, run = TOOLCHAINS[language]
    with open(os.path.join(directory, file), "w") as f:
        f.write(text)
    env = dict(os.environ)
    env.update(GOCACHE=os.path.join(cache, "gocache"), GOPATH=os.path.join(cache, "gopath"), GOFLAGS="")
    if build:
        status, out, err = _shell(build, directory, env, BUILD_SECONDS)
        if status != 0:
            return Run(False, (out + err).strip(), None, "", "")
    status, out, err = _shell(run, directory, env, RUN_SECONDS)
    return Run(True, "", status, out, err)


_R_INDEX = re.compile(r'^\[1\] (.*)$')


def normalise(language, out):
    """The lines of `out`, with R's print conventions taken off an R text's output."""
    lines = out.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if language != "r":
        return lines
    result = []
    for line in lines:
        m = _R_INDEX.match(line)
        if m:
            line = m.group(1)
            if len(line) >= 2 and line[0] == '"' and line[-1] == '"':
                line = line[1:-1]
        result.append(line)
    return result


# ------------------------------------------------------------------ classes


def _signature(text):
    """A message reduced to its class: names, numbers and positions taken out."""
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    text = re.sub(r"'[^']*'|\"[^\"]*\"|`[^`]*`", "'_'", text)
    text = re.sub(r"\b[A-Za-z_]*\d+[A-Za-z_\d]*\b", "N", text)
    text = re.sub(r"\s+", " ", text).strip()
    return text[:110]


_UNTRANSLATED = re.compile(r"^(.*left untranslated): ([\"'])(.*)$")


def refusal_class(error):
    """A refusal's class: its message without the statement it quotes."""
    first = error.strip().split("\n")[0]
    m = _UNTRANSLATED.match(first)
    if m:
        # the statement is quoted; the reason follows its closing quote
        rest = m.group(3)
        cut = rest.find(m.group(2) + ": ")
        if cut >= 0:
            first = "%s: %s" % (m.group(1), rest[cut + 3:])
    return _signature(first)


_ERROR_LINE = re.compile(r"(error|Error|ERROR|undefined|cannot|expected)")


def compile_class(log):
    for line in log.split("\n"):
        if _ERROR_LINE.search(line) and not line.startswith("Compilation failed"):
            line = re.sub(r"^[^:\s]*\.(c|cpp|go|rs|java|kt|nim|cs|R|py)[:(][\d:,)]*\s*", "", line)
            return _signature(line)
    return _signature(log.split("\n")[0] if log else "no message")


def runtime_class(run):
    if run.status == 124:
        return "timed out"
    lines = [l for l in run.err.split("\n") if l.strip()]
    pick = ""
    for l in lines:
        if re.search(r"(rror|panic|unsupported|xception|stop|halt)", l):
            pick = l
            break
    if not pick and lines:
        pick = lines[0]
    return "status %d: %s" % (run.status, _signature(pick))


# A number as the languages print one: digits with an optional fraction and
# exponent, or an infinity or NaN in any of their spellings.
_NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:[Ii]nf(?:inity)?|INF|NaN|nan|NAN)\b")


def _split_numbers(line):
    """(the text around the numbers, the numbers) of one line."""
    return _NUMBER.split(line), _NUMBER.findall(line)


def _significant_digits(text):
    mantissa = re.split(r"[eE]", text.lstrip("+-"))[0].replace(".", "").lstrip("0")
    return len(mantissa.rstrip("0")) or 1


def _number_form(a, b):
    """The kind of difference between two texts of one number, or None when
    they are not texts of one value."""
    try:
        x, y = float(a), float(b)
    except ValueError:
        return None
    if x != x or y != y:
        return "NaN form" if x != x and y != y else None
    if x == y:
        if re.sub(r"[^eE]", "", a) != re.sub(r"[^eE]", "", b):
            return "exponent form"
        return "whole number form" if x == int(x) else "float digits"
    if x == 0 or y == 0 or (x < 0) != (y < 0):
        return None
    # digits of a float: the shorter text is the longer value rounded, to at
    # least six significant digits (C's %g); 27 for 27.4 is another value
    if abs(x - y) > 1e-6 * max(abs(x), abs(y)):
        return None
    short, value = (a, y) if _significant_digits(a) <= _significant_digits(b) else (b, x)
    digits = _significant_digits(short)
    if digits >= 17:
        return None
    return "float digits" if float("%.*e" % (digits - 1, value)) == float(short) else None


def number_text(expected_lines, got_lines):
    """How `got_lines` write the numbers of `expected_lines` otherwise (the first
    such difference), or None when they differ in anything but number forms."""
    if len(expected_lines) != len(got_lines):
        return None
    first = None
    for want, got in zip(expected_lines, got_lines):
        if want == got:
            continue
        want_text, want_numbers = _split_numbers(want)
        got_text, got_numbers = _split_numbers(got)
        if want_text != got_text or len(want_numbers) != len(got_numbers):
            return None
        for a, b in zip(want_numbers, got_numbers):
            if a == b:
                continue
            form = _number_form(a, b)
            if form is None:
                return None
            first = first or form
    return first


def classify(target, expected_lines, response, run):
    """(class, detail) of one pair."""
    if response.get("error") or not response.get("code"):
        return REFUSAL, refusal_class(response.get("error") or "no text")
    if not run.built:
        return COMPILE, compile_class(run.build_log)
    if run.status != 0:
        return RUNTIME, runtime_class(run)
    got = normalise(target, run.out)
    if got != expected_lines:
        form = number_text(expected_lines, got)
        if form:
            return NUMTEXT, form
        return WRONG, "output differs"
    return PASS, ""


# ------------------------------------------------------------------ crossprobe


def translate(crossprobe, requests, workdir):
    """The responses of one crossprobe batch, in order, run with no syntax
    checker on the search path (the translations are built here instead)."""
    batch = [{"id": str(i), "source": src, "target": tgt, "code": code} for i, (src, tgt, code) in
             enumerate(requests)]
    if not batch:
        return []
    env = {"PATH": "/nonexistent", "HOME": os.environ.get("HOME", "/tmp"), "TMPDIR": workdir}
    p = subprocess.run([crossprobe], input=json.dumps(batch).encode(), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=env, cwd=workdir)
    try:
        responses = json.loads(p.stdout.decode("utf-8", "replace"))
    except ValueError:
        responses = []
    by_id = {r.get("id"): r for r in responses if isinstance(r, dict)}
    missing = {"error": "crossprobe gave no response (status %d): %s" % (
        p.returncode, p.stderr.decode("utf-8", "replace").strip()[:200])}
    return [by_id.get(str(i), missing) for i in range(len(batch))]


# ------------------------------------------------------------------ the run


class Outcome:
    def __init__(self, language, index, program, target, cls, detail, text=None):
        self.language, self.index, self.program, self.target = language, index, program, target
        self.cls, self.detail, self.text = cls, detail, text


class Runner:
    def __init__(self, crossprobe, workdir, jobs=3, log=None):
        self.crossprobe = crossprobe
        self.workdir = workdir
        self.jobs = jobs
        self.log = log or (lambda msg: None)
        self.pool = ThreadPoolExecutor(max_workers=jobs)

    def run_language(self, seed, language, count, targets):
        """Outcomes of `count` programs of `language` into each target, and the
        number of programs whose own source did not run."""
        base = os.path.join(self.workdir, language)
        programs = [generator.generate(program_seed(seed, language, i), language) for i in range(count)]
        texts = [generator.render(p, language) for p in programs]
        self.log("%s: %d programs generated; running the sources" % (language, count))
        runs = list(self.pool.map(lambda i: build_and_run(os.path.join(base, str(i), "source"), language, texts[i],
                                                          self.workdir), range(count)))
        outcomes = []
        good = []
        for i, run in enumerate(runs):
            if not run.built or run.status != 0:
                detail = compile_class(run.build_log) if not run.built else runtime_class(run)
                outcomes.append(Outcome(language, i, programs[i], language, SOURCE, detail))
            else:
                good.append(i)
        expected = {i: normalise(language, runs[i].out) for i in good}
        pairs = [(i, t) for i in good for t in targets if t != language]
        self.log("%s: translating %d pairs" % (language, len(pairs)))
        responses = translate(self.crossprobe, [(language, t, texts[i]) for i, t in pairs], base)

        def one(k):
            i, t = pairs[k]
            resp = responses[k]
            run = None
            if not resp.get("error") and resp.get("code"):
                run = build_and_run(os.path.join(base, str(i), t), t, resp["code"], self.workdir)
            cls, detail = classify(t, expected[i], resp, run)
            if cls == PASS:
                shutil.rmtree(os.path.join(base, str(i), t), ignore_errors=True)
            return Outcome(language, i, programs[i], t, cls, detail, resp.get("code"))

        self.log("%s: building and running the translations" % language)
        outcomes.extend(self.pool.map(one, range(len(pairs))))
        return outcomes

    def same_fault(self, language, target, program, cls, detail, scratch):
        """Whether `program` still shows fault `cls` (`detail`) from `language` into `target`."""
        if not generator.check(program, language):
            return False
        text = generator.render(program, language)
        src = build_and_run(os.path.join(scratch, "source"), language, text, self.workdir)
        if not src.built or src.status != 0:
            return False
        resp = translate(self.crossprobe, [(language, target, text)], scratch)[0]
        run = None
        if not resp.get("error") and resp.get("code"):
            run = build_and_run(os.path.join(scratch, "target"), target, resp["code"], self.workdir)
        got_cls, got_detail = classify(target, normalise(language, src.out), resp, run)
        return got_cls == cls and (cls in (WRONG, NUMTEXT) or got_detail == detail)

    def shrink(self, outcome, seconds=240):
        """A smaller program with the same fault (the original when none is found
        within `seconds`)."""
        scratch = tempfile.mkdtemp(prefix="shrink-", dir=self.workdir)
        program = outcome.program
        deadline = time.time() + seconds
        progress = True
        while progress and time.time() < deadline:
            progress = False
            candidates = generator.reductions(program)
            # a few at a time: the first that keeps the fault wins this round
            for start in range(0, len(candidates), self.jobs):
                if time.time() >= deadline:
                    break
                chunk = candidates[start:start + self.jobs]
                dirs = [os.path.join(scratch, "c%d" % n) for n in range(len(chunk))]
                keeps = list(self.pool.map(
                    lambda n: self.same_fault(outcome.language, outcome.target, chunk[n], outcome.cls,
                                              outcome.detail, dirs[n]), range(len(chunk))))
                for n, keep in enumerate(keeps):
                    if keep:
                        program = chunk[n]
                        progress = True
                        break
                if progress:
                    break
        shutil.rmtree(scratch, ignore_errors=True)
        return program


def tally(outcomes):
    """{(source, target): {class: count}}."""
    table = {}
    for o in outcomes:
        row = table.setdefault((o.language, o.target), {})
        row[o.cls] = row.get(o.cls, 0) + 1
    return table


def fault_groups(outcomes, classes=(WRONG, COMPILE, RUNTIME)):
    """{(class, detail): [outcomes]} of the failing pairs, the smallest program first."""
    groups = {}
    for o in outcomes:
        if o.cls in classes:
            groups.setdefault((o.cls, o.detail), []).append(o)
    for k in groups:
        groups[k].sort(key=lambda o: generator.size(o.program))
    return groups
