#!/usr/bin/env python3
"""Translates every golden input into every target, and in the modes
semantic, canonical, analyze and fanout, with two crossprobe binaries, and
lists the responses that differ. Each binary runs with a PATH holding no
toolchain, so that what it answers depends on nothing but its own code.

    python3 scripts/compare_translations.py OLD_CROSSPROBE NEW_CROSSPROBE [--jobs 3] [--chunk 30]

Responses are compared whole (code, error, results); a response one binary
cut short at the processor-time bound (RESOURCE_LIMIT, as a sanitizer build
may) is counted apart and not compared. Exit status 1 when any differs.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTENSIONS = {'c': 'c', 'cpp': 'cpp', 'cs': 'csharp', 'go': 'go', 'java': 'java', 'kt': 'kotlin', 'py': 'python',
              'r': 'r', 'R': 'r', 'rs': 'rust'}
TARGETS = ['r', 'go', 'python', 'rust', 'c', 'cpp', 'zig', 'julia', 'nim', 'csharp', 'java', 'kotlin', 'swift']
MODES = ['semantic', 'canonical', 'analyze', 'fanout']


def requests():
    out = []
    for folder, _, files in sorted(os.walk(os.path.join(ROOT, 'tests', 'golden'))):
        for name in sorted(files):
            source = EXTENSIONS.get(name.rsplit('.', 1)[-1]) if '.' in name else None
            if source is None:
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                code = f.read()
            rel = os.path.relpath(path, ROOT)
            out += [{'id': f'{rel}->{t}', 'source': source, 'target': t, 'code': code} for t in TARGETS]
            out += [{'id': f'{rel}:{m}', 'source': source, 'target': 'go', 'code': code, 'mode': m} for m in MODES]
    return out


def answers(binary, chunk, empty_path):
    """The responses to one chunk of requests, by id; a chunk whose output
    stops early gives the responses written before it stopped."""
    run = subprocess.run([binary], input=json.dumps(chunk), capture_output=True, text=True,
                         env={**os.environ, 'PATH': empty_path, 'ASAN_OPTIONS': 'detect_leaks=0'})
    text, decoder, at, out = run.stdout, json.JSONDecoder(), 1, {}
    while at < len(text):
        try:
            response, at = decoder.raw_decode(text, at)
        except ValueError:
            break
        out[response['id']] = response
        while at < len(text) and text[at] in ', \n]':
            at += 1
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('old')
    parser.add_argument('new')
    parser.add_argument('--jobs', type=int, default=3)
    parser.add_argument('--chunk', type=int, default=30)
    args = parser.parse_args()
    batch = requests()
    chunks = [batch[i:i + args.chunk] for i in range(0, len(batch), args.chunk)]
    with tempfile.TemporaryDirectory() as empty_path:
        found = {}
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for side in ('old', 'new'):
                binary = getattr(args, side)
                found[side] = {}
                for part in pool.map(lambda c: answers(binary, c, empty_path), chunks):
                    found[side].update(part)
    old, new = found['old'], found['new']
    common = [r['id'] for r in batch if r['id'] in old and r['id'] in new]
    bounded = [k for k in common if ('RESOURCE_LIMIT' in json.dumps(old[k])) != ('RESOURCE_LIMIT' in json.dumps(new[k]))]
    differing = [k for k in common if old[k] != new[k] and k not in bounded]
    print(f'requests {len(batch)}, answered by both {len(common)}, over the time bound on one side {len(bounded)}, '
          f'differing {len(differing)}')
    for k in differing:
        print(f'{k}\n  old {json.dumps(old[k])[:400]}\n  new {json.dumps(new[k])[:400]}')
    return 1 if differing else 0


if __name__ == '__main__':
    sys.exit(main())
