#!/usr/bin/env bash
# Fuzzes one target for a given time: bench/fuzz.sh TARGET SECONDS [libFuzzer
# options...], TARGET jpeg_fuzzer, coefficient_fuzzer, settings_fuzzer, ply_fuzzer or scan_fuzzer. New
# inputs gather in build-fuzz/corpus-TARGET/ (the seeds in tests/corpus/ are
# read, not changed); a crash is written as build-fuzz/crash-* and ends the
# run with a failure status. Add the crash to tests/fuzz/regressions/TARGET/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 jpeg_fuzzer|coefficient_fuzzer|settings_fuzzer|ply_fuzzer|scan_fuzzer SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
source scripts/fuzz-setup.sh
seeds=$(corpus_of "$target")
mkdir -p "build-fuzz/corpus-$target"
# The frames' warnings would drown libFuzzer's report: the targets' standard
# error is closed, libFuzzer's own output stays.
"./build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -close_fd_mask=2 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 "$@" "build-fuzz/corpus-$target" "$seeds"
