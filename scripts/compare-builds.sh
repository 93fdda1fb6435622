#!/usr/bin/env bash
# Runs the golden batch (scripts/golden_batch.py) through two crossprobe
# binaries and diffs their answers, one response a line.
#   bash scripts/compare-builds.sh OLD_CROSSPROBE NEW_CROSSPROBE [WORKDIR]
set -euo pipefail
old=$1
new=$2
dir=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
python3 "$here/golden_batch.py" >"$dir/batch.json"
split() { python3 -c 'import json,sys; [print(json.dumps(r, sort_keys=True)) for r in json.load(sys.stdin)]'; }
"$old" <"$dir/batch.json" >"$dir/old.json" 2>"$dir/old.err"
"$new" <"$dir/batch.json" >"$dir/new.json" 2>"$dir/new.err"
split <"$dir/old.json" >"$dir/old.lines"
split <"$dir/new.json" >"$dir/new.lines"
echo "$(wc -l <"$dir/old.lines") responses in $dir"
if cmp -s "$dir/old.json" "$dir/new.json"; then
  echo "identical"
else
  diff "$dir/old.lines" "$dir/new.lines" | head -40
  exit 1
fi
