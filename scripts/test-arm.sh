#!/usr/bin/env bash
# The 32-bit ARM hard-float stage, run from test.sh (or alone):
#  1. sets up the cross build on a fresh Debian machine (scripts/setup-armhf.sh):
#     the armhf architecture through multiarch, the cross compiler, qemu-user
#     and the armhf libraries;
#  2. builds build-armhf/ with cmake/arm-linux-gnueabihf.cmake and runs every
#     test there under qemu-arm;
#  3. checks that the ARM objects are built with -ffp-contract=off and contain
#     no fused multiply-add, also when built for a VFPv4 core, which has one;
#  4. runs the x86-64 and the ARM binaries on the same scans (written by the
#     x86-64 quorvellintax-synth; one with damaged laser and colour images of
#     every coding) with many settings and requires identical
#     standard output, standard error and exit status; and requires the same
#     stripe figures (lit rows, centre errors) from both builds'
#     stripe_scan_test, and the same meshes from both builds' quorvellintax-mesh.
# The installation and the packages of both builds are scripts/test-packages.sh.
# Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

stage_name=test-arm
source scripts/stage.sh

# --- 1. Set-up --------------------------------------------------------------
echo "== ARM: set-up" >&2
source scripts/setup-armhf.sh
phase_done "set-up (packages)"

# --- 2. Builds and the tests under qemu ------------------------------------
echo "== ARM: builds" >&2
build_tree build -- quorvellintax quorvellintax-synth quorvellintax-accuracy stripe_scan_test \
  quorvellintax-mesh
# The calibration's test scans are made by the native synthesiser: the same
# bytes in seconds, where under qemu each takes a minute.
build_tree build-armhf "$armhf_toolchain" -DQUORVELLINTAX_HOST_TOOLS="$(pwd)/build"
# The same program for a VFPv4 core (Cortex-A7, A9 with VFPv4, A53 in 32-bit
# mode), whose floating-point unit has fused multiply-add.
build_tree build-armhf-vfpv4 "$armhf_toolchain" \
  -DQUORVELLINTAX_TESTS=OFF -DCMAKE_CXX_FLAGS=-mfpu=vfpv4 -- quorvellintax
phase_done "cross builds (armhf, armhf VFPv4)"

echo "== ARM: tests under qemu-arm" >&2
(cd build-armhf && ctest --output-on-failure -j "$jobs")
phase_done "tests under qemu-arm"

native=build/app/quorvellintax
arm=build-armhf/app/quorvellintax
arm_vfpv4=build-armhf-vfpv4/app/quorvellintax
qemu=(qemu-arm -L /)

# --- 3. Floating-point flags -----------------------------------------------
echo "== ARM: floating-point flags" >&2
fused='\bv(fma|fms|fnma|fnms)\.'  # the VFPv4 fused multiply-add family
for flags in $(find build-armhf build-armhf-vfpv4 -name flags.make); do
  grep -q -- '-ffp-contract=off' "$flags" || fail "$flags lacks -ffp-contract=off"
done
# check_fpu BINARY FPU: hard-float calls, the build attribute names FPU, and
# the code holds no fused operation.
check_fpu() {
  local binary=$1 fpu=$2 attributes attribute count
  attributes=$(arm-linux-gnueabihf-readelf -A "$binary")
  grep -q 'Tag_ABI_VFP_args: VFP registers' <<< "$attributes" || fail "$binary: not hard-float"
  attribute=$(sed -n 's/^ *Tag_FP_arch: *//p' <<< "$attributes")
  [ "$attribute" = "$fpu" ] || fail "$binary: floating-point unit '$attribute', expected '$fpu'"
  count=$(arm-linux-gnueabihf-objdump -d "$binary" | grep -cE "$fused" || true)
  [ "$count" -eq 0 ] || fail "$binary: $count fused multiply-add instructions"
  echo "$binary: Tag_FP_arch $attribute, no fused multiply-add" >&2
}
check_fpu "$arm" VFPv3-D16
check_fpu "$arm_vfpv4" VFPv4
# The check sees fused operations where there are some: on a VFPv4 core g++
# fuses a * b + c even in ISO C++ mode, unless -ffp-contract=off.
snippet='double f(double a, double b, double c) { return a * b + c; }'
fused_default=$(echo "$snippet" | arm-linux-gnueabihf-g++ -std=c++17 -O2 -mfpu=vfpv4 -xc++ -S -o - - |
  grep -cE "$fused" || true)
fused_off=$(echo "$snippet" | arm-linux-gnueabihf-g++ -std=c++17 -O2 -mfpu=vfpv4 -ffp-contract=off \
  -xc++ -S -o - - | grep -cE "$fused" || true)
[ "$fused_default" -gt 0 ] && [ "$fused_off" -eq 0 ] ||
  fail "a * b + c on VFPv4: $fused_default fused by default, $fused_off with -ffp-contract=off"
phase_done "floating-point flags"

# --- 4. The same output on x86-64 and ARM ----------------------------------
echo "== ARM: x86-64 and ARM outputs compared" >&2
require_packages "${arm_stage_packages[@]}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Scans: NAME and the synthesiser's options, for its default settings.
scans=(
  "vase --object vase --frames 60 --size 320x240"
  "small --object cylinder --frames 9 --size 64x48 --subsampling 444"
  "odd --object box --frames 37 --size 97x75 --subsampling 422 --quality 75"
  "large --object sphere --frames 24 --size 640x480 --wall 0.1 --seed 7"
  "damaged --object vase --frames 24 --size 320x240 --wall 0.1"
)
# Settings, one run each, as shell words ("" for no arguments).
settings=(
  ""
  "50 0.3 45 2 2 1 1 0"
  "50 0.3 45 1 1 1 1 0"
  "50 0.3 45 3 3 1 1 0"
  "50 0.3 45 4 1 1 1 0"
  "50 0.3 45 1 4 1 1 0"
  "50 0.3 45 2 2 1 2 0"
  "50 0.3 45 1 3 1 3 0"
  "50 0.3 45 2 2 2 1 0"
  "50 0.3 45 1 1 3 2 0"
  "62.5 0.42 30 2 3 1 1 0"
  "35 0.15 60.5 3 1 1 1 0"
  "50 0.3 45 2 2 1 1 90"
  "40 0.25 55 1 1 1 1 90"
  "57.3 0.33 41.7 3 2 2 2 90"
  "' 5e1' '.3x' 45deg ' 2' 2.9 1 1 090"
  "50 0.3 45 99999999999 1 1 1 0"
  "50 0.3 45 1 1 4294967297 1 0"
  "50 1e40 45 1 1 1 1 0"
  "50 0.3 45 0 2 1 1 0"
  "50 0.3 45 2 2 1 1"
)

# run_in DIR OUT PROGRAM... -- ARGS...: runs the program in DIR, keeping
# standard output, standard error and the exit status under OUT.
run_in() {
  local dir=$1 out=$2 status=0
  shift 2
  (cd "$dir" && "$@") > "$out.out" 2> "$out.err" || status=$?
  echo "$status" > "$out.status"
}

root=$(pwd)

# damage_images DIR PATTERN CUT1 CUT2 GARBLE: the images PATTERN of the scan
# in DIR recoded in turn as baseline, progressive, arithmetic and with restart
# markers (jpegtran, which keeps the coefficients), then cut at CUT1 or CUT2
# per cent of their bytes or garbled at GARBLE per cent. A damaged
# file's out-of-range coefficients are where the library's x86-64 SIMD code
# and its ARM code can disagree; the colour pixels computed from the
# coefficients, and the laser rows of a picture the decoder warns about,
# must not. Progressive files are cut, not garbled: in garbled progressive
# data the library's own entropy decoder can stop at another byte on ARM than
# on x86-64, so that its warning counts other extraneous bytes.
damage_images() {
  local dir=$1 pattern=$2 cut1=$3 cut2=$4 garble=$5 i=0 file coding size damage
  for file in "$dir"/$pattern; do
    case $((i % 4)) in
      0) coding=() ;;
      1) coding=(-progressive) ;;
      2) coding=(-arithmetic) ;;
      3) coding=(-restart 1) ;;
    esac
    jpegtran "${coding[@]}" -outfile "$file.new" "$file"
    size=$(stat -c %s "$file.new")
    damage=$((i / 4 % 3))
    if [ $((i % 4)) -eq 1 ] && [ "$damage" -eq 2 ]; then damage=1; fi
    case $damage in
      0) head -c $((size * cut1 / 100)) "$file.new" > "$file" ;;
      1) head -c $((size * cut2 / 100)) "$file.new" > "$file" ;;
      2) cp "$file.new" "$file"
         printf '\x13\x74\xd5\x36\x97\xf8\x59\xba\x1b\x7c\xdd\x3e\x9f' |
           dd of="$file" bs=1 seek=$((size * garble / 100)) conv=notrunc status=none ;;
    esac
    rm -f "$file.new"
    i=$((i + 1))
  done
}

# compare_scan "NAME OPTIONS...": writes the scan and runs every setting on
# it with the three programs; fails at the first difference.
compare_scan() {
  local name options setting base target part args
  read -r name options <<< "$1"
  # shellcheck disable=SC2086 # the options are words
  build/aids/synth/quorvellintax-synth $options --out "$scratch/$name" 2> /dev/null
  if [ "$name" = damaged ]; then
    damage_images "$scratch/$name" 'a*.jpg' 40 70 50
    # The laser images whose number ends in 0, 3, 6 or 9, so that most frames
    # keep their whole stripe; where their cut arithmetic-coded and garbled
    # baseline files fall, the library's x86-64 SIMD rows differ from its C
    # code's, and the cloud did, before such pictures were decoded again.
    damage_images "$scratch/$name" '00000[0-9][0-9][0369].jpg' 30 55 30
  fi
  base="$scratch/$name.run"
  for setting in "${settings[@]}"; do
    eval "args=($setting)"
    run_in "$scratch/$name" "$base.native" "$root/$native" "${args[@]}"
    run_in "$scratch/$name" "$base.arm" "${qemu[@]}" "$root/$arm" "${args[@]}"
    run_in "$scratch/$name" "$base.vfpv4" "${qemu[@]}" "$root/$arm_vfpv4" "${args[@]}"
    for target in arm vfpv4; do
      for part in out err status; do
        if ! cmp -s "$base.native.$part" "$base.$target.$part"; then
          diff "$base.native.$part" "$base.$target.$part" | head -n 20 || true
          echo "scan $name, settings '$setting': x86-64 and $target differ in standard $part"
          return 1
        fi
      done
    done
    echo "identical: $name ($options), settings '$setting':" \
      "status $(cat "$base.native.status"), $(wc -l < "$base.native.out") lines"
  done
}

# The stripe figures of both builds, beside the scans.
stripe_figures() {
  "$@" | grep ' seen rows lit ' || true
}
stripe_figures build/tests/stripe_scan_test > "$scratch/stripes.native" &
stripe_native_pid=$!
stripe_figures "${qemu[@]}" build-armhf/tests/stripe_scan_test > "$scratch/stripes.arm" &
stripe_arm_pid=$!

# The scans run side by side, each in its own job; their reports follow in
# order.
pids=()
for i in "${!scans[@]}"; do
  compare_scan "${scans[$i]}" > "$scratch/compare-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!scans[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$scratch/compare-$i.log" >&2
done
[ "$failed" -eq 0 ] || fail "the x86-64 and the ARM program disagree (above)"
echo "$((${#scans[@]} * ${#settings[@]})) runs, each on x86-64, ARM VFPv3-D16 and ARM VFPv4:" \
  "byte-identical output, standard error and status" >&2
wait "$stripe_native_pid" "$stripe_arm_pid"
[ -s "$scratch/stripes.native" ] || fail "stripe_scan_test printed no figures"
if ! cmp -s "$scratch/stripes.native" "$scratch/stripes.arm"; then
  diff "$scratch/stripes.native" "$scratch/stripes.arm" >&2 || true
  fail "the x86-64 and the ARM stripe figures differ (above)"
fi
echo "stripe figures: identical on x86-64 and ARM ($(wc -l < "$scratch/stripes.native") scans)" >&2

# The mesh tool's meshes of two of the scans: the same bytes on x86-64 and
# ARM VFPv3-D16 (CGAL's steps are IEEE double, without fused operations).
for name in vase odd; do
  for setting in "" "50 0.3 45 1 1 1 1 0"; do
    eval "args=($setting)"
    base="$scratch/$name.mesh"
    run_in "$scratch/$name" "$base.native" "$root/build/mesh/quorvellintax-mesh" "${args[@]}"
    run_in "$scratch/$name" "$base.arm" "${qemu[@]}" "$root/build-armhf/mesh/quorvellintax-mesh" \
      "${args[@]}"
    for part in out err status; do
      cmp -s "$base.native.$part" "$base.arm.$part" ||
        fail "mesh of scan $name, settings '$setting': x86-64 and ARM differ in standard $part"
    done
    echo "identical mesh: $name, settings '$setting': status $(cat "$base.native.status")," \
      "$(wc -c < "$base.native.out") bytes" >&2
  done
done
phase_done "x86-64 / ARM comparison"

print_timings "ARM stage"
