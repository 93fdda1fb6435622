#!/usr/bin/env bash
# Rewrites the capability tables crossprobe compiles in
# (data/generated/executable_labels.def, structure_projection.def, target_capability.def, target_preservation.def,
# target_syntax_templates.def, projection_obligations.def) from their derivation after a change to the
# catalogues, the target profiles or the renderers: builds the test program,
# writes the tables (QM_UPDATE_GENERATED=1), and repeats until they no longer
# change (the derivation of one table reads the compiled tables of the
# others). Read the diff (git diff data/generated) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCH=OFF >/dev/null
for _ in 1 2 3; do
  cmake --build "$build" -j2 --target backend_codegen_capability_tests
  before=$(cat data/generated/executable_labels.def data/generated/structure_projection.def data/generated/target_capability.def data/generated/target_preservation.def data/generated/target_syntax_templates.def \
    data/generated/projection_obligations.def | sha256sum)
  QM_UPDATE_GENERATED=1 "$build/tests/backend_codegen_capability_tests" --gtest_filter='GeneratedCapabilityTables.*'
  after=$(cat data/generated/executable_labels.def data/generated/structure_projection.def data/generated/target_capability.def data/generated/target_preservation.def data/generated/target_syntax_templates.def \
    data/generated/projection_obligations.def | sha256sum)
  if [ "$before" = "$after" ]; then
    exit 0
  fi
done
echo "the capability tables did not settle" >&2
exit 1
