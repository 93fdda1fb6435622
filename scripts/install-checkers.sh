#!/usr/bin/env bash
# Installs, from Debian's packages, the compilers and interpreters that the
# syntax checker runs on candidate texts when they are on the search path:
#   gcc (C), g++ (C++), Rscript (R), gofmt (Go; the go command comes along),
#   rustc (Rust, where packaged), nim (Nim), javac (Java), kotlinc (Kotlin),
#   python3 (Python), and mcs with the mono run time (C#). A checker that is
#   missing counts as a pass, so none of them is required; the tests that
#   compile with them skip where one is missing.
# Idempotent: packages already present are left alone, the package lists are
# refreshed once and only when something is missing, and a package this
# release does not carry is skipped with a note.
set -euo pipefail

packages=(
  gcc g++ r-base-core golang-go rustc nim default-jdk-headless python3 mono-mcs kotlin
  mono-runtime
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq

available=()
for p in "${missing[@]}"; do
  if apt-cache show "$p" >/dev/null 2>&1; then
    available+=("$p")
  else
    echo "install-checkers: $p is not packaged for this release; its checker stays unavailable" >&2
  fi
done
if [ "${#available[@]}" -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${available[@]}"
fi
