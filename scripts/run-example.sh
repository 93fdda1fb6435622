#!/usr/bin/env bash
# Installs the dependencies, builds crossprobe in release mode and runs it on
# the example batch (or on standard input when given "-"). Everything but the
# responses goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh >&2

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >&2
cmake --build build-release -j"$(nproc)" --target crossprobe >&2

if [ "${1:-}" = "-" ]; then
  exec ./build-release/tools/crossprobe/crossprobe
fi
exec ./build-release/tools/crossprobe/crossprobe < "${1:-examples/batch.json}"
