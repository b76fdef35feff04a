#!/usr/bin/env bash
# Replays the seed corpus (tests/corpus/) and every crash regression
# (tests/fuzz/regressions/) through the libFuzzer targets: a regression run
# of a few seconds, failing on any crash, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-setup.sh

echo "== fuzz targets: corpus replay" >&2
for target in jpeg_fuzzer coefficient_fuzzer settings_fuzzer ply_fuzzer scan_fuzzer; do
  inputs=("$(corpus_of "$target")"/*)
  regressions="tests/fuzz/regressions/$target"
  if [ -d "$regressions" ]; then inputs+=("$regressions"/*); fi
  # With files as arguments libFuzzer runs each once and stops.
  log="build-fuzz/replay-$target.log"
  if ! "./build-fuzz/tests/fuzz/$target" "${inputs[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$target failed on the corpus" >&2
    exit 1
  fi
  echo "$target: ${#inputs[@]} inputs replayed" >&2
done
