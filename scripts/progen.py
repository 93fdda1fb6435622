#!/usr/bin/env python3
"""Generates random programs, translates each into every target asked for with
crossprobe, builds and runs both sides and compares what they print.

    python3 scripts/progen.py --seed 1 --count 200 --languages python,r \\
        --targets python,c,go --jobs 3

Prints a table of the classes (pass, refusal, compile error, run-time error,
number text, WRONG OUTPUT) per source and target, the refusals by message, the
number texts by form (the same values, some number written otherwise: 27.0
for 27), and for each fault class a shrunk program that still shows it. Exit status 1 when a class
named in --fail-on was seen (by default WRONG OUTPUT and compile error).
"""

import argparse
import os
import resource
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "progen"))

import differential as d  # noqa: E402
import generator  # noqa: E402


def find_crossprobe():
    for tree in ("build-rel", "build-asan", "build"):
        path = os.path.join(ROOT, tree, "tools", "crossprobe", "crossprobe")
        if os.access(path, os.X_OK):
            return path
    return None


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=20, help="programs per source language")
    ap.add_argument("--languages", default=",".join(generator.LANGUAGES),
                    help="source languages (%s)" % ",".join(generator.LANGUAGES))
    ap.add_argument("--targets", default="", help="target languages (default: every installed toolchain)")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--crossprobe", default=None, help="the crossprobe binary (default: build-rel, build-asan)")
    ap.add_argument("--workdir", default=None, help="keep the programs here (default: a removed temporary one)")
    ap.add_argument("--shrink", type=int, default=50, help="fault classes to shrink at most (0: none)")
    ap.add_argument("--shrink-seconds", type=int, default=240, help="time for shrinking one fault")
    ap.add_argument("--fail-on", default="WRONG OUTPUT,compile error",
                    help="classes that make the exit status 1 (comma-separated)")
    ap.add_argument("--show", action="store_true", help="print every generated source text and stop")
    args = ap.parse_args(argv)

    languages = [l for l in args.languages.split(",") if l]
    for l in languages:
        if l not in generator.LANGUAGES:
            ap.error("unknown source language %r" % l)
    if args.show:
        for l in languages:
            for i in range(args.count):
                print("# %s %d" % (l, i))
                print(generator.render(generator.generate(d.program_seed(args.seed, l, i), l), l))
        return 0
    installed = d.installed_targets()
    targets = [t for t in args.targets.split(",") if t] if args.targets else installed
    for t in targets:
        if t not in d.TOOLCHAINS:
            ap.error("unknown target %r" % t)
    missing = [t for t in targets if t not in installed]
    if missing:
        print("targets without a toolchain, left out: %s" % ", ".join(missing), file=sys.stderr)
        targets = [t for t in targets if t in installed]
    missing = [l for l in languages if l not in installed]
    if missing:
        print("sources without a toolchain, left out: %s" % ", ".join(missing), file=sys.stderr)
        languages = [l for l in languages if l in installed]
    crossprobe = args.crossprobe or find_crossprobe()
    if not crossprobe or not os.access(crossprobe, os.X_OK):
        ap.error("no crossprobe binary: build one or pass --crossprobe")
    crossprobe = os.path.abspath(crossprobe)

    workdir = args.workdir or tempfile.mkdtemp(prefix="progen-")
    os.makedirs(workdir, exist_ok=True)
    workdir = os.path.abspath(workdir)
    start = time.time()

    def log(msg):
        print("[%6.0fs] %s" % (time.time() - start, msg), file=sys.stderr, flush=True)

    runner = d.Runner(crossprobe, workdir, args.jobs, log)
    outcomes = []
    try:
        outcomes.extend(runner.run_round(args.seed, languages, args.count, targets))
        cpu = dict(d.CPU)
        cpu[("driver", "python", "progen")] = sum(resource.getrusage(resource.RUSAGE_SELF)[:2])
        elapsed = time.time() - start
        report(outcomes, languages, targets, args, runner, log)
        show_cpu(cpu, args.count * len(languages), elapsed)
    finally:
        if not args.workdir:
            shutil.rmtree(workdir, ignore_errors=True)
    fail_on = {c.strip() for c in args.fail_on.split(",") if c.strip()}
    return 1 if any(o.cls in fail_on for o in outcomes) else 0


def show_cpu(cpu, programs, seconds):
    """The processor seconds of the round (before shrinking) by step."""
    total = sum(cpu.values())
    print()
    print("processor seconds of the round: %.0f in %.0f s, %.2f per program" % (
        total, seconds, total / max(1, programs)))
    steps = {}
    for (side, language, step), t in cpu.items():
        steps[(side, step)] = steps.get((side, step), 0.0) + t
    for (side, step), t in sorted(steps.items(), key=lambda kv: -kv[1]):
        print("%9.1f  %s %s" % (t, side, step))
    print("by language:")
    for (side, language, step), t in sorted(cpu.items(), key=lambda kv: -kv[1]):
        print("%9.1f  %s %s %s (%.3f per program)" % (t, side, language, step, t / max(1, programs)))


def report(outcomes, languages, targets, args, runner, log):
    print("seed %d, %d programs per source language, %d pairs" % (
        args.seed, args.count, sum(1 for o in outcomes if o.cls != d.SOURCE)))
    sources = {}
    for o in outcomes:
        if o.cls == d.SOURCE:
            sources.setdefault(o.language, []).append(o)
    for l, bad in sources.items():
        print("%s: %d generated programs did not run in their own toolchain (%s)" % (
            l, len(bad), bad[0].detail))
    table = d.tally(outcomes)
    head = "%-16s" % "source -> target" + "".join("%15s" % c for c in d.CLASSES)
    print()
    print(head)
    totals = {}
    for l in languages:
        for t in targets:
            row = table.get((l, t))
            if not row:
                continue
            print("%-16s" % ("%s -> %s" % (l, t)) + "".join("%15d" % row.get(c, 0) for c in d.CLASSES))
            for c in d.CLASSES:
                totals[c] = totals.get(c, 0) + row.get(c, 0)
    print("%-16s" % "all" + "".join("%15d" % totals.get(c, 0) for c in d.CLASSES))

    refusals = {}
    for o in outcomes:
        if o.cls == d.REFUSAL:
            refusals[o.detail] = refusals.get(o.detail, 0) + 1
    if refusals:
        print()
        print("refusals by message:")
        for detail, n in sorted(refusals.items(), key=lambda kv: -kv[1]):
            print("%7d  %s" % (n, detail))

    forms = {}
    for o in outcomes:
        if o.cls == d.NUMTEXT:
            key = "%s (%s->%s)" % (o.detail, o.language, o.target)
            forms[key] = forms.get(key, 0) + 1
    if forms:
        print()
        print("number texts by form:")
        for detail, n in sorted(forms.items(), key=lambda kv: (-kv[1], kv[0])):
            print("%7d  %s" % (n, detail))

    groups = d.fault_groups(outcomes)
    if not groups:
        return
    print()
    print("fault classes (class / first message: pairs):")
    ordered = sorted(groups.items(), key=lambda kv: (d.CLASSES.index(kv[0][0]) * -1, -len(kv[1])))
    for (cls, detail), members in ordered:
        pairs = {}
        for o in members:
            pairs["%s->%s" % (o.language, o.target)] = pairs.get("%s->%s" % (o.language, o.target), 0) + 1
        print("  %s / %s: %d (%s)" % (cls, detail, len(members),
                                     ", ".join("%s %d" % kv for kv in sorted(pairs.items()))))
    shrunk = 0
    for (cls, detail), members in ordered:
        # one example per source and target of each class
        seen = set()
        for o in members:
            if (o.language, o.target) in seen:
                continue
            seen.add((o.language, o.target))
            if shrunk >= args.shrink:
                break
            shrunk += 1
            log("shrinking %s %s -> %s (%s)" % (cls, o.language, o.target, detail))
            small = runner.shrink(o, args.shrink_seconds)
            show_example(runner, o, small)


def show_example(runner, outcome, program):
    text = generator.render(program, outcome.language)
    print()
    print("=" * 72)
    print("%s: %s -> %s (%s), program %d shrunk to %d statements" % (
        outcome.cls, outcome.language, outcome.target, outcome.detail, outcome.index, generator.size(program)))
    print("-" * 30 + " source (%s)" % outcome.language)
    print(text, end="")
    scratch = os.path.join(runner.workdir, "example")
    shutil.rmtree(scratch, ignore_errors=True)
    src = d.build_and_run(os.path.join(scratch, "source"), outcome.language, text, runner.workdir)
    resp = d.translate(runner.crossprobe, [(outcome.language, outcome.target, text)], scratch)[0]
    if resp.get("error"):
        print("-" * 30 + " refused: " + resp["error"])
        return
    print("-" * 30 + " translation (%s)" % outcome.target)
    print(resp.get("code", ""), end="" if resp.get("code", "").endswith("\n") else "\n")
    run = d.build_and_run(os.path.join(scratch, "target"), outcome.target, resp.get("code", ""), runner.workdir)
    print("-" * 30 + " source prints")
    print(src.out, end="")
    if not run.built:
        print("-" * 30 + " build log")
        print("\n".join(run.build_log.split("\n")[:15]))
    else:
        print("-" * 30 + " translation prints (status %s)" % run.status)
        print(run.out, end="")
        if run.err.strip():
            print("-" * 30 + " standard error")
            print("\n".join(run.err.strip().split("\n")[:8]))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
