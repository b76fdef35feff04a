#!/usr/bin/env bash
# The true-geometry path against the truth, over a table of real cameras:
# for each camera (fields of view 40 to 70 degrees, distances 0.2 to 0.5,
# k1 -0.2 to +0.1 with a small k2, the principal point up to 3 % off the
# picture's centre, the camera up to 0.1 above the object's middle height
# and pitched down up to 8 degrees, the laser sheet up to 5 mm off the axis
# and leaning up to 2 degrees), the synthesiser's pinhole camera renders a
# chessboard scan, quorvellintax-calibrate --chessboard calibrates it, and
# camera-check compares the fitted camera file with the true one. Then a
# cylinder, a vase, a sphere and a turned off-axis box, sized for the view,
# are rendered with the same camera, meshed with the CALIBRATED file and
# with the true one, and camera-check measures each mesh against the true
# surface; quorvellintax-calibrate --calibration --box checks the box scan.
# Last, the calibration of a 200-frame 640 x 480 chessboard scan is timed
# on one CPU (taskset -c 0).
#
# Every camera runs at 640 x 480; the first also at 1280 x 960 (--full: all
# of them). --quick: the first three cameras at 640 x 480 only.
#
# Usage: bench/camera.sh [--quick|--full]   (BUILD names the build tree,
# default build-bench; KEEP=DIR keeps the scans there; NOBUILD=1 runs the
# tools as they are built)
#
# The table's lengths are in mm, the scans' unit being metres. Columns:
#   camera: focal error %, principal point px, k1 and k2 errors, the axis's
#     distance (mm, over the objects' heights) and angle (deg), the laser
#     plane's angle (deg) and offset at the axis (mm), reprojection RMS (px),
#     and which of the calibration's targets are missed;
#   corners: the corners found against the board's true ones (views, mean
#     offset, RMS, the mean pull outward from the board's centre, px, and
#     the k1 their radial offsets match);
#   mesh: the vertices' RMS, 95th percentile and max distance from the true
#     surface (mm), the height's error (%) and a box's width and depth (%),
#     with the calibrated file and (true:) with the true one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
mode=${1:-}
case "$mode" in
  "" | --quick | --full) ;;
  *)
    echo "usage: bench/camera.sh [--quick|--full]" >&2
    exit 2
    ;;
esac
build=${BUILD:-build-bench}
jobs=${JOBS:-4}
if [ -z "${NOBUILD:-}" ]; then
  build_tree "$build" -DQUORVELLINTAX_BENCH=ON -- quorvellintax-synth quorvellintax-mesh \
    quorvellintax-calibrate camera-check >/dev/null
fi
bin=$(pwd)/$build
synth=$bin/aids/synth/quorvellintax-synth
mesh=$bin/mesh/quorvellintax-mesh
calibrate=$bin/calibrate/quorvellintax-calibrate
check=$bin/bench/camera-check

if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# The board stands a quarter of its width off the axis (the synthesiser's
# default), so its line of laser light sweeps across it even where the
# sheet holds the axis.
# name HFOV DISTANCE LASER_OFFSET principal(3 % of 640 x 480 is 19 x 14) k1 k2
# above-the-middle tilt laser-shift laser-tilt
cameras=(
  "A 50 0.30 45 0,0 0 0 0 0 0 0"
  "B 40 0.50 40 19,-14 -0.2 0.05 0.1 8 0.005 2"
  "C 70 0.20 45 -12,8 0.1 -0.02 0.02 5 -0.003 -1"
  "D 60 0.30 35 10,10 -0.1 0.01 0.03 4 0.002 1"
  "E 45 0.40 50 -19,-14 0.05 0 0.06 8 0.005 -2"
  "F 55 0.25 45 5,-5 -0.15 0.03 0 2 -0.004 0.5"
)
[ "$mode" = --quick ] && cameras=("${cameras[@]:0:3}")

board_frames=60
object_frames=200

# awk arithmetic on the command line's numbers.
calc() { awk "BEGIN { printf \"%.6g\", $1 }"; }

have_chessboard=1
"$calibrate" --help | grep -q -- --chessboard || have_chessboard=0
have_box_check=1
"$calibrate" --help | grep -q -- '--calibration' || have_box_check=0

# One camera at one picture size: prints its table lines.
run_camera() {
  local name=$1 hfov=$2 dist=$3 loff=$4 pp=$5 k1=$6 k2=$7 above=$8 tilt=$9 shift=${10}
  local ltilt=${11} width=${12} height=${13}
  local dir=$work/$name-${width}x$height
  mkdir -p "$dir"
  # The view's height at the axis, and the objects sized to 0.6 of it; the
  # board (12 x 9 squares with its margin) half the view's width.
  local view_h size_h radius square cam_h
  view_h=$(calc "2 * $dist * ($height / $width) * sin($hfov * 3.14159265358979 / 360) / cos($hfov * 3.14159265358979 / 360)")
  size_h=$(calc "0.6 * $view_h")
  radius=$(calc "$size_h * 0.06 / 0.17")
  square=$(calc "$view_h * ($width / $height) * 0.5 / 12")
  cam_h=$(calc "$size_h / 2 + $above")
  local z_low z_high
  z_low=$(calc "-$cam_h")
  z_high=$(calc "$size_h - $cam_h")
  local rig=(--camera pinhole --size "${width}x$height" --principal "$pp" --k1 "$k1" --k2 "$k2"
    --camera-height "$cam_h" --tilt "$tilt" --laser-shift "$shift" --laser-tilt "$ltilt")
  local settings=("$hfov" "$dist" "$loff" 2 2 1 1 0)
  local label="$name ${width}x$height" bw="" bd="" file

  local fitted=$dir/board/camera.yml  # the true file, where no calibration can be made
  local fitted_name=true
  "$synth" "${rig[@]}" --object chessboard --chessboard 9x6 --square "$square" \
    --frames "$board_frames" --out "$dir/board" "${settings[@]}" 2>/dev/null
  if [ "$have_chessboard" = 1 ]; then
    if (cd "$dir/board" && "$calibrate" --chessboard 9x6 --square "$square" -o "$dir/fitted.yml" \
      >"$dir/calibrate.out" 2>"$dir/calibrate.err"); then
      fitted=$dir/fitted.yml
      fitted_name=calibrated
      printf '%-14s camera  %s\n' "$label" \
        "$("$check" cameras "$dir/board/camera.yml" "$fitted" "$z_low" "$z_high")"
      printf '%-14s corners %s\n' "$label" "$(cd "$dir/board" && "$check" corners "${rig[@]}" \
        --object chessboard --chessboard 9x6 --square "$square" --frames "$board_frames" \
        "${settings[@]}")"
    else
      printf '%-14s camera  calibration refused: %s\n' "$label" "$(tail -n 1 "$dir/calibrate.err")"
    fi
  else
    printf '%-14s camera  no --chessboard in this quorvellintax-calibrate\n' "$label"
  fi

  local object
  for object in cylinder vase sphere box; do
    local shape=(--object "$object")
    case "$object" in
      sphere) shape+=(--radius "$(calc "$size_h / 2")") ;;
      box)
        bw=$(calc "1.5 * $radius")
        bd=$(calc "0.9 * $radius")
        shape+=(--radius "$radius" --box "${bw}x${bd}x$size_h")
        ;;
      *) shape+=(--radius "$radius" --height "$size_h") ;;
    esac
    local scan=$dir/$object
    "$synth" "${rig[@]}" "${shape[@]}" --frames "$object_frames" --out "$scan" \
      "${settings[@]}" 2>/dev/null
    local line="" which files=("$fitted")
    [ "$fitted_name" = calibrated ] && files+=("$scan/camera.yml")
    for file in "${files[@]}"; do
      which=$fitted_name
      [ "$file" != "$fitted" ] && which=true
      [ -n "$line" ] && line+=" | true: "
      if (cd "$scan" && "$mesh" --calibration "$file" --output "$scan/$which.ply" \
        "${settings[@]}" 2>"$scan/mesh.err"); then
        line+=$("$check" mesh "${rig[@]}" "${shape[@]}" --frames "$object_frames" \
          --calibration "$file" "${settings[@]}" <"$scan/$which.ply")
      else
        line+="mesh refused: $(tail -n 1 "$scan/mesh.err")"
      fi
    done
    printf '%-14s %-7s %s\n' "$label" "$object" "$line"
    if [ "$object" = box ] && [ "$have_box_check" = 1 ] && [ "$fitted_name" = calibrated ]; then
      local box_line
      if (cd "$scan" && "$calibrate" --calibration "$fitted" --box "${bw}x${bd}x$size_h" \
        >"$scan/box.out" 2>"$scan/box.err"); then
        box_line=$(paste -s -d ";" "$scan/box.out")
      else
        box_line="refused: $(tail -n 1 "$scan/box.err")"
      fi
      printf '%-14s %-7s %s (true %sx%sx%s)\n' "$label" boxchk "$box_line" "$bw" "$bd" "$size_h"
    fi
    rm -f "$scan"/*.jpg
  done
  rm -f "$dir/board"/*.jpg
}

first=1
for row in "${cameras[@]}"; do
  read -r -a c <<<"$row"
  run_camera "${c[@]}" 640 480
  if [ "$mode" = --full ] || { [ "$mode" = "" ] && [ "$first" = 1 ]; }; then
    # The principal point's offset doubles with the picture.
    IFS=, read -r px py <<<"${c[4]}"
    c[4]=$((px * 2)),$((py * 2))
    run_camera "${c[@]}" 1280 960
  fi
  first=0
done

# The calibration's time for 200 frames at 640 x 480 on one CPU.
if [ "$have_chessboard" = 1 ]; then
  timed=$work/timed
  "$synth" --camera pinhole --object chessboard --chessboard 9x6 \
    --square 0.0117 --frames 200 \
    --out "$timed" 2>/dev/null
  began=$(date +%s.%N)
  if (cd "$timed" && taskset -c 0 "$calibrate" --chessboard 9x6 --square 0.0117 \
    -o "$timed/fitted.yml" >/dev/null 2>"$timed/err"); then
    ended=$(date +%s.%N)
    echo "calibration of 200 frames 640x480 on one CPU: $(calc "$ended - $began") s"
  else
    echo "calibration of 200 frames refused: $(tail -n 1 "$timed/err")"
  fi
fi
