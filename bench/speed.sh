#!/usr/bin/env bash
# The speed of a run against its floor. Synthesises a scan (200 frames of
# 1280 x 960, 4:2:0, quality 90, unless FRAMES, SIZE, SUBSAMPLING or QUALITY
# say otherwise; KIND=camera writes camera-like frames instead, dark noisy
# laser images with a thin stripe and textured colour images, see
# bench/camera_frames.cpp; NOISE=heavy, the default, or NOISE=sensor, a small
# camera's noise in a dim room) and measures, side by side in one run:
#   1. the decode floor: decode-floor decoding the scan's JPEG files with
#      libjpeg at its default parameters, on one thread, in one process;
#   1a. the entropy-only floor: the same files only entropy-decoded into
#      their coefficients (decode-floor --entropy-only), which no reader can
#      leave out;
#   2. quorvellintax pinned to one CPU;
#   3. quorvellintax on 2, 4 and 8 CPUs (as many as the process may use) and
#      on all of them, beside the machine's own speed-up on as many CPUs:
#      that many decode-floor processes at once, one per CPU, each decoding
#      its share of the files (memory, caches and clock speed shared as in a
#      run; no program spreads work better than that).
# With OTHER set to another quorvellintax binary (e.g. an older build), that
# one is run pinned to one CPU too, beside the rest.
# Each is run REPEAT times (default 5), interleaved; the best wall time of
# each counts. It prints the times, (2) / (1), the speed-up of each CPU count
# over (2), the peak memory of each, and checks that every run wrote the same
# standard output and standard error. Then the laser-column kernel's pixels
# per second, from the benchmarks (bench/profile_bench).
#
# Usage: bench/speed.sh [the eight settings]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages time
build_tree build -DQUORVELLINTAX_BENCH=ON -- quorvellintax quorvellintax-synth decode-floor \
  camera-frames profile_bench >/dev/null

frames=${FRAMES:-200}
size=${SIZE:-1280x960}
subsampling=${SUBSAMPLING:-420}
quality=${QUALITY:-90}
kind=${KIND:-synth}
noise=${NOISE:-heavy}
other=${OTHER:-}
repeat=${REPEAT:-5}
root=$PWD
scan=$root/build/bench-scan-$kind-$frames-$size-$subsampling-q$quality
if [ "$kind" = camera ] && [ "$noise" != heavy ]; then scan=$scan-$noise; fi
if [ ! -f "$scan/done" ]; then
  rm -rf "$scan"
  if [ "$kind" = camera ]; then
    mkdir -p "$scan"
    ./build/bench/camera-frames "$scan" "$frames" "$size" "$subsampling" "$quality" "$noise"
  else
    ./build/aids/synth/quorvellintax-synth --object vase --frames "$frames" --size "$size" \
      --subsampling "$subsampling" --quality "$quality" --out "$scan" >&2
  fi
  touch "$scan/done"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The files in the order a run reads them: each frame's laser, then colour image.
files=()
for ((i = 0; i < frames; i++)); do
  files+=("$(printf '%s/%08d.jpg' "$scan" "$i")" "$(printf '%s/a%08d.jpg' "$scan" "$i")")
done
cat "${files[@]}" >/dev/null  # into the page cache

# The CPUs this process may use, one per line.
mapfile -t allowed < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))' 2>/dev/null ||
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (c = $1; c <= $2; c++) print c; else print $1 }')
total=${#allowed[@]}
first() { local IFS=,; echo "${allowed[*]:0:$1}"; }

counts=()
for p in 2 4 8; do
  if [ "$p" -lt "$total" ]; then counts+=("$p"); fi
done
counts+=("$total")
configs=("floor" "entropy" "1" "${counts[@]}")
if [ -n "$other" ]; then configs+=("other"); fi
for p in "${counts[@]}"; do configs+=("machine$p"); done

declare -A best memory
run() {  # run CONFIG: one timed run, wall seconds and peak KB into $out/CONFIG.*
  local config=$1 cpus
  if [ "$config" = floor ]; then
    cpus=$(first 1)
    /usr/bin/time -f '%e %M' -o "$out/time" taskset -c "$cpus" ./build/bench/decode-floor \
      "${files[@]}" >/dev/null
  elif [ "$config" = entropy ]; then
    cpus=$(first 1)
    /usr/bin/time -f '%e %M' -o "$out/time" taskset -c "$cpus" ./build/bench/decode-floor \
      --entropy-only "${files[@]}" >/dev/null
  elif [[ "$config" == machine* ]]; then
    local p=${config#machine} k share pids=()
    for ((k = 0; k < p; k++)); do
      share=()
      for ((i = k; i < ${#files[@]}; i += p)); do share+=("${files[i]}"); done
      taskset -c "${allowed[k]}" ./build/bench/decode-floor "${share[@]}" >/dev/null &
      pids+=($!)
    done
    wait "${pids[@]}"
    echo "0 0" >"$out/time"
  elif [ "$config" = other ]; then
    cpus=$(first 1)
    (cd "$scan" && /usr/bin/time -f '%e %M' -o "$out/time" taskset -c "$cpus" \
      "$other" "${settings[@]}" >"$out/other.out" 2>"$out/other.err")
  else
    cpus=$(first "$config")
    (cd "$scan" && /usr/bin/time -f '%e %M' -o "$out/time" taskset -c "$cpus" \
      "$root/build/app/quorvellintax" "${settings[@]}" >"$out/$config.out" 2>"$out/$config.err")
  fi
  read -r _ kb <"$out/time"
  memory[$config]=$kb
}
settings=("$@")
for ((r = 0; r < repeat; r++)); do
  for config in "${configs[@]}"; do
    start=$(date +%s.%N)
    run "$config"
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l 2>/dev/null || awk "BEGIN { print $end - $start }")
    if [ -z "${best[$config]:-}" ] || awk "BEGIN { exit !($seconds < ${best[$config]}) }"; then
      best[$config]=$seconds
    fi
  done
done

for config in "${counts[@]}"; do
  cmp -s "$out/1.out" "$out/$config.out" || { echo "standard output differs on $config CPUs" >&2; exit 1; }
  cmp -s "$out/1.err" "$out/$config.err" || { echo "standard error differs on $config CPUs" >&2; exit 1; }
done

echo "scan: $kind, $frames frames of $size, $subsampling, quality $quality, settings: ${settings[*]:-defaults}"
echo "best of $repeat runs each; $total CPUs allowed ($(first "$total"))"
printf '%-24s %9s %14s %9s %16s\n' "run" "seconds" "ratio" "peak KB" "machine speed-up"
printf '%-24s %9.3f %14s %9s\n' "decode floor, 1 CPU" "${best[floor]}" "1.00 x floor" \
  "${memory[floor]}"
printf '%-24s %9.3f %14s %9s\n' "entropy only, 1 CPU" "${best[entropy]}" \
  "$(awk "BEGIN { printf \"%.3f x floor\", ${best[entropy]} / ${best[floor]} }")" \
  "${memory[entropy]}"
printf '%-24s %9.3f %14s %9s\n' "quorvellintax, 1 CPU" "${best[1]}" \
  "$(awk "BEGIN { printf \"%.3f x floor\", ${best[1]} / ${best[floor]} }")" "${memory[1]}"
if [ -n "$other" ]; then
  printf '%-24s %9.3f %14s %9s\n' "OTHER, 1 CPU" "${best[other]}" \
    "$(awk "BEGIN { printf \"%.3f x floor\", ${best[other]} / ${best[floor]} }")" "${memory[other]}"
  if cmp -s "$out/1.out" "$out/other.out" && cmp -s "$out/1.err" "$out/other.err"; then
    echo "OTHER wrote the same standard output and standard error"
  else
    echo "OTHER wrote other output"
  fi
fi
for p in "${counts[@]}"; do
  printf '%-24s %9.3f %14s %9s %16s\n' "quorvellintax, $p CPUs" "${best[$p]}" \
    "$(awk "BEGIN { printf \"%.2f x 1 CPU\", ${best[1]} / ${best[$p]} }")" "${memory[$p]}" \
    "$(awk "BEGIN { printf \"%.2f\", ${best[floor]} / ${best[machine$p]} }")"
done
echo "outputs: identical on every CPU count"
./build/bench/profile_bench --benchmark_filter='BM_LaserColumn' 2>/dev/null |
  grep '^BM_'
