#!/usr/bin/env bash
# The calibration against known answers: for each row of a table of scanners
# (fields of view 40 to 70 degrees, distances 0.2 to 0.6, laser offsets 20 to
# 60 degrees, the camera upright and turned "90"), synthesises a 200-frame
# scan of a box (quality 90, the synthesiser's noise and ambient light) at
# 640 x 480 and 1280 x 960, calibrates it from settings a tenth off, and
# prints each recovered setting's error beside its standard uncertainty, the
# worst of them, and the time the calibration took. Then, for each row at
# 640 x 480, quorvellintax reconstructs a vase scanned with the true
# settings, once with the recovered and once with the start settings, and
# the accuracy check judges both clouds (status 0: within its bound).
#
# The table runs twice: with the synthesiser's rows taken at their centres'
# heights (every frame shows the box's top and bottom on the same whole
# rows, so its height is known to a row) and with rows that gather the
# stripe over their whole height, as a sensor's pixels do (--rows area: the
# rows the box's edges cross catch a share of the stripe, which measures the
# height to a fraction of a row).
#
# Usage: bench/calibrate.sh [JOBS] [MODES]   (scans are made JOBS at a time,
# default all CPUs; MODES: "centre area" by default, or either alone)
#
# bench/calibrate.sh speed [REPEAT]: the calibration's time against
# quorvellintax's own on the same scan, for the synthesiser's 200-frame box
# scans and its 200-frame chessboard scans (the 9 x 6 board, its pinhole
# camera), each at 640 x 480 and 1280 x 960, each tool on 1, 4 and all CPUs
# (taskset), interleaved REPEAT times (default 5); prints each one's median
# and their ratio. BEFORE may name another quorvellintax-calibrate (an older
# build's), timed in the same rounds, with its own ratio; KINDS=chessboard
# (or box) times those scans only.
#
# BUILD names the build tree (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
source bench/timing.sh
build=${BUILD:-build}
build_tree "$build" -- quorvellintax quorvellintax-synth quorvellintax-accuracy \
  quorvellintax-calibrate >/dev/null
bin=$(pwd)/$build

if [ "${1:-}" = speed ]; then
  repeat=${2:-5}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  box=0.09x0.054x0.17  # the synthesiser's box: 1.5 R by 0.9 R by H, R 0.06, H 0.17
  # kind size: the synthesiser's box, and the 9 x 6 board with its pinhole
  # camera, 200 frames each.
  scans="box 640x480
box 1280x960
chessboard 640x480
chessboard 1280x960"
  [ -n "${KINDS:-}" ] && scans=$(grep -E "^(${KINDS// /|}) " <<< "$scans")
  tools="calibrate quorvellintax"
  [ -n "${BEFORE:-}" ] && tools="calibrate before quorvellintax"
  while read -r kind size; do
    if [ "$kind" = box ]; then
      "$bin/aids/synth/quorvellintax-synth" --object box --frames 200 --size "$size" \
        --out "$work/$kind-$size" 2>/dev/null
    else
      "$bin/aids/synth/quorvellintax-synth" --camera pinhole --object chessboard \
        --chessboard 9x6 --square 0.0117 --frames 200 --size "$size" \
        --out "$work/$kind-$size" 2>/dev/null
    fi
  done <<< "$scans"
  cpus=$(nproc)
  sets="0 0-3 0-$((cpus - 1))"
  times="$work/times"
  : > "$times"
  # One tool on one scan on one set of CPUs, its time appended to $times.
  timed() {
    local kind=$1 size=$2 set=$3 tool=$4 dir="$work/$1-$2" began calibrate
    calibrate=$bin/calibrate/quorvellintax-calibrate
    [ "$tool" = before ] && calibrate=$BEFORE
    began=$(date +%s.%N)
    if [ "$tool" = quorvellintax ]; then
      (cd "$dir" && taskset -c "$set" "$bin/app/quorvellintax" > /dev/null 2> "$work/err") ||
        { tail -n 1 "$work/err" >&2; exit 1; }
    elif [ "$kind" = box ]; then
      (cd "$dir" && taskset -c "$set" "$calibrate" --box "$box" \
        > /dev/null 2> "$work/err") || { tail -n 1 "$work/err" >&2; exit 1; }
    else
      (cd "$dir" && taskset -c "$set" "$calibrate" --chessboard 9x6 \
        --square 0.0117 -o "$work/fitted.yml" > /dev/null 2> "$work/err") ||
        { tail -n 1 "$work/err" >&2; exit 1; }
    fi
    record_time "$kind-$size" "$set" "$tool" "$began"
  }
  for _ in $(seq 1 "$repeat"); do
    while read -r kind size; do
      for set in $sets; do
        for tool in $tools; do timed "$kind" "$size" "$set" "$tool"; done
      done
    done <<< "$scans"
  done
  if [ -n "${BEFORE:-}" ]; then
    printf '%-22s %-5s %14s %14s %14s %8s %8s\n' scan CPUs before calibrate quorvellintax \
      before ratio
  else
    printf '%-22s %-5s %14s %14s %8s\n' scan CPUs calibrate quorvellintax ratio
  fi
  while read -r kind size; do
    for set in $sets; do
      c=$(median_of "$kind-$size" "$set" calibrate)
      q=$(median_of "$kind-$size" "$set" quorvellintax)
      n=$(cpus_of "$set")
      if [ -n "${BEFORE:-}" ]; then
        b=$(median_of "$kind-$size" "$set" before)
        awk -v scan="$kind $size" -v n="$n" -v b="$b" -v c="$c" -v q="$q" \
          'BEGIN { printf "%-22s %-5s %12.3f s %12.3f s %12.3f s %8.2f %8.2f\n", scan, n, b, c, q,
                   b / q, c / q }'
      else
        awk -v scan="$kind $size" -v n="$n" -v c="$c" -v q="$q" \
          'BEGIN { printf "%-22s %-5s %12.3f s %12.3f s %8.2f\n", scan, n, c, q, c / q }'
      fi
    done
  done <<< "$scans"
  exit 0
fi
jobs=${1:-$(nproc)}
modes=${2:-centre area}

# fov distance offset orientation, and the start's signs (+: a tenth more).
# The box fills the same share of the picture on every row: with w the
# picture's half width at the turntable's axis, D tan(HFOV / 2), it is
# 0.8 w by 0.4 w (its width 40 % of the picture's width), its centre at
# (0.46 w, 0.14 w), turned 30 degrees, so that its far corners reach 0.92 w
# from the axis (the stripe on it stays in the picture over the whole turn,
# but for a few frames at 70 degrees); its height is 0.8 of the picture's
# height at the axis, 2 atan(VFOV / 2) D, measured to three digits.
table="40 0.2 20 0 + - +
50 0.3 45 0 - + -
70 0.6 60 0 + + -
55 0.25 35 0 - - +
40 0.4 60 90 - + +
60 0.4 30 90 + - -
70 0.6 20 90 - - +
45 0.5 50 90 + + +"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scale() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6g", a * b }'; }
# The box's size WxDxH and centre X,Y for a scanner: fov distance orientation.
box_in_view() {
  awk -v fov="$1" -v d="$2" -v turned="$([ "$3" = 90 ] && echo 1 || echo 0)" 'BEGIN {
    rad = 3.14159265358979 / 180
    hfov = turned ? 0.8 * fov : fov; vfov = turned ? fov : 0.8 * fov
    w = d * sin(hfov * rad / 2) / cos(hfov * rad / 2)
    h = 0.8 * 2 * atan2(vfov * rad / 2, 1) * d
    unit = 10 ^ (int(log(h) / log(10) + 100) - 100 - 2)  # three digits
    h = int(h / unit + 0.5) * unit
    printf "%.4gx%.4gx%.4g %.4g,%.4g\n", 0.8 * w, 0.4 * w, h, 0.46 * w, 0.14 * w
  }'
}
off() { if [ "$2" = + ]; then scale "$1" 1.1; else scale "$1" 0.9; fi; }

# One scan: rows mode, row number, size; writes $work/<mode>-<row>-<size>/
# and its box size.
make_scan() {
  local mode=$1 row=$2 size=$3 fov dist off_ orient
  read -r fov dist off_ orient _ <<< "$(sed -n "${row}p" <<< "$table")"
  local dir="$work/$mode-$row-$size"
  local box centre
  read -r box centre <<< "$(box_in_view "$fov" "$dist" "$orient")"
  echo "$box" > "$dir.box"
  "$bin/aids/synth/quorvellintax-synth" --object box --box "$box" \
    --box-centre "$centre" --box-turn 30 --size "$size" \
    --rows "$mode" --out "$dir" "$fov" "$dist" "$off_" 2 2 1 1 "$orient" 2>/dev/null
  # The vase once, with the first mode's scans.
  if [ "$size" = 640x480 ] && [ "$mode" = "$first_mode" ]; then
    "$bin/aids/synth/quorvellintax-synth" --object vase --out "$work/$row-$size-vase" \
      "$fov" "$dist" "$off_" 1 1 1 1 "$orient" 2>/dev/null
  fi
}
export -f make_scan scale box_in_view
first_mode=${modes%% *}
export table work bin first_mode
rows=$(wc -l <<< "$table")
for mode in $modes; do
  for row in $(seq 1 "$rows"); do
    for size in 640x480 1280x960; do echo "$mode $row $size"; done
  done
done | xargs -P "$jobs" -n 3 bash -c 'make_scan "$0" "$1" "$2"'

worst="$work/worst"
: > "$worst"
for mode in $modes; do
  echo
  echo "rows taken: $mode"
  printf '%-22s %-9s %-24s %-26s %-26s %-26s %5s\n' "scanner (true)" size "recovered" \
    "fov error / sigma" "distance error / sigma" "offset error / sigma" "time"
  for row in $(seq 1 "$rows"); do
    read -r fov dist off_ orient s1 s2 s3 <<< "$(sed -n "${row}p" <<< "$table")"
    start="$(off "$fov" "$s1") $(off "$dist" "$s2") $(off "$off_" "$s3") 2 2 1 1 $orient"
    for size in 640x480 1280x960; do
      dir="$work/$mode-$row-$size"
      began=$(date +%s.%N)
      status=0
      (cd "$dir" && "$bin/calibrate/quorvellintax-calibrate" --box "$(cat "$dir.box")" \
        $start > out 2> err) || status=$?
      ended=$(date +%s.%N)
      seconds=$(awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
      if [ "$status" -ne 0 ]; then
        printf '%-22s %-9s refused (%d): %s\n' "$fov $dist $off_ $orient" "$size" "$status" \
          "$(tail -n 1 "$dir/err")"
        continue
      fi
      line=$(tail -n 1 "$dir/out")
      read -r _ rfov rdist roff _ <<< "$line"
      # The settings' lines: "quorvellintax-calibrate:   CAMERA_HFOV  49.906 +- 0.172 ...".
      sigmas=$(awk '$2 ~ /^(CAMERA_|LASER_OFFSET)/ && $4 == "+-" { print $5 }' "$dir/err" |
        tr '\n' ' ')
      read -r sfov sdist soff <<< "$sigmas"
      printf '%-22s %-9s %-24s' "$fov $dist $off_ $orient" "$size" "$rfov $rdist $roff"
      awk -v f="$rfov" -v F="$fov" -v sf="$sfov" -v d="$rdist" -v D="$dist" -v sd="$sdist" \
        -v o="$roff" -v O="$off_" -v so="$soff" -v t="$seconds" -v size="$mode-$size" -v w="$worst" 'BEGIN {
          ef = f - F; ed = (d - D) / D * 100; eo = o - O
          printf " %+7.3f / %5.3f deg %-5s %+7.3f / %5.3f %% %-5s %+7.3f / %5.3f deg %-5s %5s\n",
            ef, sf, (ef * ef <= 4 * sf * sf ? "" : "(>2s)"), ed, sd / D * 100,
            (ed * ed <= 4 * (sd / D * 100) ^ 2 ? "" : "(>2s)"), eo, so,
            (eo * eo <= 4 * so * so ? "" : "(>2s)"), t
          printf "%s %.4f %.4f %.4f %.4f %.4f %.4f\n", size, (ef < 0 ? -ef : ef), sf,
            (ed < 0 ? -ed : ed), sd / D * 100, (eo < 0 ? -eo : eo), so >> w
        }'
      if [ "$size" = 640x480 ]; then
        vase="$work/$row-$size-vase"
        for which in recovered start; do
          settings=$start
          [ "$which" = recovered ] && settings=${line#quorvellintax }
          read -r a b c _ _ _ _ o <<< "$settings"
          (cd "$vase" && "$bin/app/quorvellintax" $a $b $c 1 1 1 1 $o > "$which.ply" 2>/dev/null)
          vstatus=0
          "$bin/aids/synth/quorvellintax-accuracy" --object vase --out "$vase" \
            "$fov" "$dist" "$off_" 1 1 1 1 "$orient" < "$vase/$which.ply" > "$vase/$which.txt" || vstatus=$?
          printf '    vase with the %-9s settings: status %d, %s\n' "$which" "$vstatus" \
            "$(grep -m1 'worst distance' "$vase/$which.txt" || true)"
        done
      fi
    done
  done
done
echo
for size in $(for mode in $modes; do echo "$mode-640x480 $mode-1280x960"; done); do
  awk -v size="$size" '$1 == size {
      if ($2 > ef) { ef = $2; sf = $3 } if ($4 > ed) { ed = $4; sd = $5 } if ($6 > eo) { eo = $6; so = $7 }
    } END { printf "worst at %s: field of view %.3f deg (its sigma %.3f), distance %.3f %% (%.3f %%), laser offset %.3f deg (%.3f)\n",
      size, ef, sf, ed, sd, eo, so }' "$worst"
done
