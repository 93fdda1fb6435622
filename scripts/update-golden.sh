#!/usr/bin/env bash
# Rewrites the expected files of the golden tests after a deliberate change:
# builds the golden test programs and runs them with QM_UPDATE_GOLDEN=1.
# Read the diff (git diff tests/) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target backend_codegen_test_emission_goldens
QM_UPDATE_GOLDEN=1 "$build/tests/backend_codegen_test_emission_goldens"
