#!/usr/bin/env bash
# The mesh tool against known answers: synthesises the vase, the sphere, the
# box (off the axis) and a cylinder at 640 x 480 and 1280 x 960, each with
# the default settings, 1 x 1 windows and the turned camera, and the vase
# with wider and saturated stripes; makes each scan's mesh and prints its
# distance from the true surface (bench/mesh_accuracy.cpp) beside the
# program's own cloud's (quorvellintax-accuracy, with the count of its points
# on the object, for the mesh's vertex count to be set against), and whether
# Open3D finds
# the mesh watertight (at 640 x 480, where its all-pairs self-intersection
# test takes seconds). Then times quorvellintax and quorvellintax-mesh side
# by side on 1, 4 and all CPUs on the demo's scan (the vase, 200 frames of
# 640 x 480), interleaved, medians of 3.
#
# Usage: bench/mesh.sh [--quick]   (--quick: 640 x 480 only)
#
# bench/mesh.sh speed [REPEAT]: the times alone: quorvellintax-mesh against
# quorvellintax on the same scans (the synthesiser's box and vase, 200
# frames of 640 x 480 and 1280 x 960), each on 1 (CPU 3, clear of the
# interrupts CPU 0 takes), 4 and all CPUs (taskset), interleaved REPEAT
# times (default 5); prints each one's median and their
# ratio. BUILD names the build tree (default build); BEFORE may name another
# quorvellintax-mesh binary, timed in the same rounds (its ratio is printed
# before the tool's).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
source bench/timing.sh

if [ "${1:-}" = speed ]; then
  build=${BUILD:-build}
  build_tree "$build" -- quorvellintax quorvellintax-synth quorvellintax-mesh >/dev/null
  bin=$(pwd)/$build
  repeat=${2:-5}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  scans="box 640x480
box 1280x960
vase 640x480
vase 1280x960"
  while read -r object size; do
    "$bin/aids/synth/quorvellintax-synth" --object "$object" --frames 200 --size "$size" \
      --out "$work/$object-$size" 2>/dev/null
  done <<< "$scans"
  tools="quorvellintax mesh"
  [ -n "${BEFORE:-}" ] && tools="quorvellintax before mesh"
  sets="3 0-3 0-$(($(nproc) - 1))"
  times="$work/times"
  : > "$times"
  # One tool on one scan on one set of CPUs, its time appended to $times.
  timed() {
    local scan=$1 set=$2 tool=$3 program began
    case $tool in
      quorvellintax) program=("$bin/app/quorvellintax") ;;
      before) program=("$BEFORE" -o "$work/mesh.ply") ;;
      mesh) program=("$bin/mesh/quorvellintax-mesh" -o "$work/mesh.ply") ;;
    esac
    began=$(date +%s.%N)
    (cd "$work/$scan" && taskset -c "$set" "${program[@]}" > /dev/null 2> "$work/err") ||
      { tail -n 1 "$work/err" >&2; exit 1; }
    record_time "$scan" "$set" "$tool" "$began"
  }
  for _ in $(seq 1 "$repeat"); do
    while read -r object size; do
      for set in $sets; do
        for tool in $tools; do timed "$object-$size" "$set" "$tool"; done
      done
    done <<< "$scans"
  done
  printf '%-16s %-5s %14s %14s %14s %8s %8s\n' scan CPUs quorvellintax before mesh before mesh
  while read -r object size; do
    for set in $sets; do
      q=$(median_of "$object-$size" "$set" quorvellintax)
      b=$(median_of "$object-$size" "$set" before)
      m=$(median_of "$object-$size" "$set" mesh)
      n=$(cpus_of "$set")
      awk -v scan="$object $size" -v n="$n" -v q="$q" -v b="$b" -v m="$m" 'BEGIN {
        printf "%-16s %-5s %12.3f s %12.3f s %12.3f s %8.2f %8.2f\n", scan, n, q, b, m, b / q, m / q }'
    done
  done <<< "$scans"
  exit 0
fi
require_packages python3-open3d
build_tree build -DQUORVELLINTAX_BENCH=ON -- quorvellintax quorvellintax-synth \
  quorvellintax-accuracy quorvellintax-mesh mesh-accuracy >/dev/null

sizes=(640x480 1280x960)
[ "${1:-}" = --quick ] && sizes=(640x480)
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# one_case NAME SIZE OBJECT "SETTINGS" [SYNTH OPTIONS...]: the figures of one
# scan, into $work/NAME.txt.
one_case() {
  local name=$1 size=$2 object=$3 settings=() dir=$work/$1
  read -r -a settings <<< "$4"
  shift 4
  local synth=(--object "$object" --size "$size" "$@")
  "$root/build/aids/synth/quorvellintax-synth" "${synth[@]}" --out "$dir" "${settings[@]}" 2>/dev/null
  {
    echo "== $object $size ${settings[*]:-(defaults)} $*"
    (cd "$dir" && "$root/build/app/quorvellintax" "${settings[@]}" 2>/dev/null > cloud.ply)
    echo "cloud: $("$root/build/aids/synth/quorvellintax-accuracy" "${synth[@]}" --out "$dir" \
      "${settings[@]}" < "$dir/cloud.ply" | grep -E '^(points|distance)' | paste -sd ';')"
    (cd "$dir" && "$root/build/mesh/quorvellintax-mesh" -o mesh.ply "${settings[@]}" 2>&1 |
      tail -n 1)
    "$root/build/bench/mesh-accuracy" "${synth[@]}" --out "$dir" "${settings[@]}" < "$dir/mesh.ply"
    if [ "$size" = 640x480 ]; then
      /usr/bin/python3 - "$dir/mesh.ply" <<'PYTHON'
import sys, open3d as o3d
m = o3d.io.read_triangle_mesh(sys.argv[1])
clusters, _, _ = m.cluster_connected_triangles()
print(f"Open3D: watertight {m.is_watertight()}, edge-manifold {m.is_edge_manifold(False)}, "
      f"vertex-manifold {m.is_vertex_manifold()}, self-intersecting {m.is_self_intersecting()}, "
      f"pieces {len(set(clusters))}")
PYTHON
    fi
  } > "$work/$name.txt" 2>&1
  rm -rf "$dir"
}

cases=()
for size in "${sizes[@]}"; do
  for object in vase sphere box cylinder; do
    for settings in "" "50 0.3 45 1 1 1 1 0" "50 0.3 45 3 3 2 2 90"; do
      cases+=("$size|$object|$settings|")
    done
  done
  cases+=("$size|vase||--stripe-width 4" "$size|vase||--stripe-peak 400"
    "$size|vase||--stripe-width 4 --stripe-peak 400")
done
jobs_running=0
for i in "${!cases[@]}"; do
  IFS='|' read -r size object settings extra <<< "${cases[i]}"
  read -r -a extra_words <<< "$extra"
  one_case "case$i" "$size" "$object" "$settings" "${extra_words[@]}" &
  jobs_running=$((jobs_running + 1))
  if [ "$jobs_running" -ge "$jobs" ]; then
    wait -n
    jobs_running=$((jobs_running - 1))
  fi
done
wait
for i in "${!cases[@]}"; do cat "$work/case$i.txt"; done

echo "== time on 1, 4 and all CPUs: the demo's scan (vase, 200 frames of 640 x 480), medians of 3"
"$root/build/aids/synth/quorvellintax-synth" --out "$work/demo" 2>/dev/null
cpus=$(taskset -pc $$ | sed 's/.*: //')
first=${cpus%%[,-]*}
# ms CPULIST COMMAND...: the milliseconds of one run in the demo's scan.
ms() {
  local list=$1 start end
  shift
  start=$(date +%s%N)
  (cd "$work/demo" && taskset -c "$list" "$@" > /dev/null 2>&1)
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
for count in 1 4 all; do
  case $count in
    1) list=$first ;;
    4) list=$(seq -s, "$first" $((first + 3))) ;;
    all) list=$cpus ;;
  esac
  taskset -c "$list" true 2>/dev/null || continue
  program=() mesh=()
  for _ in 1 2 3; do  # interleaved, so a busy moment hits both
    program+=("$(ms "$list" "$root/build/app/quorvellintax")")
    mesh+=("$(ms "$list" "$root/build/mesh/quorvellintax-mesh")")
  done
  program_ms=$(median3 "${program[@]}")
  mesh_ms=$(median3 "${mesh[@]}")
  echo "$count CPU(s): quorvellintax ${program_ms} ms, quorvellintax-mesh ${mesh_ms} ms," \
    "$(awk "BEGIN {printf \"%.2f\", $mesh_ms / $program_ms}") x the program's"
done
