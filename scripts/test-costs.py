#!/usr/bin/env python3
"""Processor time of each ctest entry: user and system seconds of the test
program and every process it waited for (crossprobe, the compilers, the
translated programs), largest first, with the total.

Wall time says little on a shared machine; this is what the entries cost
whatever else runs. Run it in the environment scripts/test.sh gives ctest
(its ASAN_OPTIONS, UBSAN_OPTIONS and PATH lines), after a build:

    python3 scripts/test-costs.py build-asan -j4 [-R regex] [--tsv costs.tsv]

An entry that fails is marked; its output is not shown (run it with ctest).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor


def entries(build, pattern):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                           capture_output=True, text=True).stdout
    out = []
    for test in json.loads(shown)["tests"]:
        if pattern and not re.search(pattern, test["name"]):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value
        out.append({"name": test["name"], "command": test["command"], "env": env,
                    "dir": props.get("WORKING_DIRECTORY", build), "cost": props.get("COST", 0.0)})
    # The long entries first, as ctest orders them.
    out.sort(key=lambda e: -e["cost"])
    return out


def run(entry):
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(entry["command"], cwd=entry["dir"], env=entry["env"], stdin=subprocess.DEVNULL,
                                 stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    return {"name": entry["name"], "user": usage.ru_utime, "sys": usage.ru_stime,
            "wall": time.monotonic() - start, "ok": os.waitstatus_to_exitcode(status) == 0}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build directory")
    parser.add_argument("-j", type=int, default=4, help="entries run at once (default 4)")
    parser.add_argument("-R", default="", help="only the entries whose name matches this regular expression")
    parser.add_argument("--tsv", help="also write name, user, sys and wall seconds here")
    args = parser.parse_args()
    todo = entries(args.build, args.R)
    with ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        results = list(pool.map(run, todo))
    results.sort(key=lambda r: -(r["user"] + r["sys"]))
    total_user = sum(r["user"] for r in results)
    total_sys = sum(r["sys"] for r in results)
    print("%9s %9s %9s  %s" % ("user s", "sys s", "wall s", "entry"))
    for r in results:
        print("%9.1f %9.1f %9.1f  %s%s" % (r["user"], r["sys"], r["wall"], r["name"], "" if r["ok"] else "  FAILED"))
    print("%9.1f %9.1f %9s  total of %d entries: %.1f processor-minutes" %
          (total_user, total_sys, "", len(results), (total_user + total_sys) / 60))
    if args.tsv:
        with open(args.tsv, "w") as out:
            for r in results:
                out.write("%s\t%.2f\t%.2f\t%.2f\t%s\n" % (r["name"], r["user"], r["sys"], r["wall"],
                                                           "ok" if r["ok"] else "failed"))
    return 0 if all(r["ok"] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
