#!/usr/bin/env bash
# Regenerates the fuzzers' seed corpus under tests/corpus/: small frame files
# of every coding and shape (tests/fuzz/make_corpus.cpp) and a few command
# lines for the settings parser (arguments separated by NUL bytes).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

build_tree build -- quorvellintax-make-corpus
rm -rf tests/corpus/jpeg tests/corpus/settings
mkdir -p tests/corpus/jpeg tests/corpus/settings
./build/tests/quorvellintax-make-corpus tests/corpus/jpeg

# settings NAME ARGUMENT...: one command line after the program name.
settings() {
  local name=$1
  shift
  local first=1 arg
  for arg in "$@"; do
    if [ -z "$first" ]; then printf '\0'; fi
    printf '%s' "$arg"
    first=""
  done > "tests/corpus/settings/$name"
}
settings defaults 50 0.3 45 2 2 1 1 0
settings turned 50 0.3 45 1 1 1 1 90
settings geometry 62.5 0.25 30 3 3 2 2 0
settings below-one 50 0.3 45 0 2 1 1 0
settings huge 1e39 -0.3 nan 2147483647 99999999999 1 2147483647 90
settings prefixes " 12abc" x "+4.5e1" " -7" 3junk 1 1 "90 "
settings too-few 50 0.3 45
printf '' > tests/corpus/settings/no-arguments
ls -l tests/corpus/jpeg tests/corpus/settings >&2
