#!/usr/bin/env bash
# Many small frames on many CPUs: the hand-off between the frame loop and the
# workers, not the decoding, is what such a run measures. Synthesises a scan
# of FRAMES (default 20000) frames of 16 x 16 and runs quorvellintax on one CPU
# and on all the CPUs the process may use, REPEAT times each (default 5),
# interleaved; prints the best wall time of each and their ratio (all / one;
# above 1 means the workers cost more than they bring). Checks that both
# wrote the same standard output and standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages bc
build_tree build -- quorvellintax quorvellintax-synth >/dev/null

frames=${FRAMES:-20000}
repeat=${REPEAT:-5}
scan=$PWD/build/bench-many-frames-$frames
if [ ! -f "$scan/done" ]; then
  rm -rf "$scan"
  ./build/aids/synth/quorvellintax-synth --frames "$frames" --size 16x16 --out "$scan" >&2
  touch "$scan/done"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
program=$PWD/build/app/quorvellintax
all=$(taskset -pc $$ | sed 's/.*: //')
first=$(sed 's/[-,].*//' <<< "$all")

# seconds CPUS NAME: one run on those CPUs; prints its wall time.
seconds() {
  local start end
  start=$(date +%s%N)
  (cd "$scan" && taskset -c "$1" "$program" 50 0.3 45 1 1 1 1 0 >"$out/$2.out" 2>"$out/$2.err")
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
best_one=0 best_all=0
for ((r = 0; r < repeat; r++)); do
  t=$(seconds "$first" one)
  if [ "$best_one" -eq 0 ] || [ "$t" -lt "$best_one" ]; then best_one=$t; fi
  t=$(seconds "$all" all)
  if [ "$best_all" -eq 0 ] || [ "$t" -lt "$best_all" ]; then best_all=$t; fi
done
cmp -s "$out/one.out" "$out/all.out" && cmp -s "$out/one.err" "$out/all.err" ||
  { echo "many-frames: one CPU and all CPUs wrote different output" >&2; exit 1; }
cpus=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))' 2>/dev/null || nproc)
printf '%d frames of 16 x 16: one CPU %.3f s, %d CPUs %.3f s, ratio %.2f\n' "$frames" \
  "$(bc -l <<< "$best_one / 1000000")" "$cpus" "$(bc -l <<< "$best_all / 1000000")" \
  "$(bc -l <<< "$best_all / $best_one")"
