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
# Languages are asked of the language table, never compared with a name.
bash scripts/check-language-literals.sh

# The compiler cache is shared between checkouts of the tree.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)

# Line tables (-g1) are all a sanitizer trace needs, and the build is a
# quarter faster than with full debug information. -Og keeps every check
# and compiles the instrumented code two to three times faster than -O1.
# The areas are shared libraries so that a hundred test programs do not each
# carry a copy of them, and each area's files are compiled eight to a
# translation unit: the headers they share are read once per batch, which
# takes two fifths off compiling the areas (and checks that no two files of
# an area give a file-local helper the same name).
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DQM_SANITIZE=ON -DQM_SHARED_LIBS=ON -DQM_UNITY_BUILD=ON -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"

# Version managers put a shell script (pyenv) or a proxy (rustup) in front of
# the tool on every call, which costs more than running a small program: the
# tests run the interpreter and the compiler themselves.
direct="$root/build-asan/direct-tools"
rm -rf "$direct"
mkdir -p "$direct"
if py=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) && [ -x "$py" ]; then
  ln -s "$py" "$direct/python3"
fi
if command -v rustup >/dev/null 2>&1 && rc=$(rustup which rustc 2>/dev/null) && [ -x "$rc" ]; then
  ln -s "$rc" "$direct/rustc"
fi
export PATH="$direct:$PATH"

# Every check stays on. A small quarantine keeps freed memory warm (with the
# default quarter gigabyte each crossprobe run keeps touching fresh pages),
# allocation traces keep their ten innermost frames, and freed pages stay
# with the process (returning them costs a madvise and a page fault each
# time they are used again, a tenth of a batch's processor time).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:malloc_context_size=10:allocator_release_to_os_interval_ms=-1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j"$jobs" --output-on-failure
