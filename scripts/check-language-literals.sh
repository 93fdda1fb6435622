#!/usr/bin/env bash
# Refuses a comparison of a language name with a string literal in src/
# outside src/lang (the language table answers those); fails naming each.
set -euo pipefail
exec python3 "$(dirname "$0")/check-language-literals.py" "$(dirname "$0")/.."
