#!/usr/bin/env bash
# Installs the dependencies and the checker toolchains, checks the include
# layers, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
# The toolchains the syntax checker and the prelude tests compile with.
bash scripts/install-checkers.sh
# Every #include must follow the area table src/layers.txt.
bash scripts/check-layers.sh

# The compiler cache is shared between checkouts of the tree.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)

# Line tables (-g1) are all a sanitizer trace needs, and the build is a
# quarter faster than with full debug information. -Og keeps every check
# and compiles the instrumented code two to three times faster than -O1.
# The areas are shared libraries so that a hundred test programs do not each
# carry a copy of them.
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DQM_SANITIZE=ON -DQM_SHARED_LIBS=ON -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j"$jobs" --output-on-failure
