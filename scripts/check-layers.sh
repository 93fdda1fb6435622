#!/usr/bin/env bash
# Checks every `#include "area/..."` in src/ and tools/ against the allowed
# edges of src/layers.txt; fails naming each offending line.
set -euo pipefail
exec python3 "$(dirname "$0")/check-layers.py" "$(dirname "$0")/.."
