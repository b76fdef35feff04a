#!/usr/bin/env bash
# The installation and the Debian packages, run from test.sh (or alone):
#  1. builds build/ and the ARM cross build build-armhf/, with the cross
#     set-up of scripts/setup-armhf.sh (after scripts/test-arm.sh both are up
#     to date);
#  2. installs each build with `cmake --install` into a scratch prefix: every
#     program, its manual page (read by groff without a warning) and the
#     licence as share/doc/quorvellintax/copyright, and nothing else;
#  3. builds build/packages/quorvellintax_<version>_amd64.deb and
#     build-armhf/packages/quorvellintax_<version>_armhf.deb and checks their
#     control fields, that Depends names the package of every library the
#     programs need (read off them with readelf, found with dpkg -S), that
#     they hold the same files, and that dpkg --dry-run -i would install the
#     amd64 one here;
#  4. unpacks each package into a scratch root and runs its programs there,
#     the armhf ones under qemu-arm: its synthesiser writes a scan, its
#     program turns that into the same cloud as the build tree's synthesiser
#     and program make, its accuracy check accepts the cloud and its preview
#     draws it, and its mesh tool makes a mesh of the scan;
#  5. runs a stage's set-up as a user without root against a package that no
#     machine has, which must name it in one su -c command and stop.
# Prints how long each part took and the packages' paths.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

stage_name=test-packages
source scripts/stage.sh

# --- 1. Set-up and builds ---------------------------------------------------
echo "== packages: set-up and builds" >&2
source scripts/setup-armhf.sh
require_packages "${package_stage_packages[@]}"
build_tree build
build_tree build-armhf "$armhf_toolchain"
phase_done "set-up and builds"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$(pwd)
qemu=(qemu-arm -L /)
version=$(sed -n 's/^project(quorvellintax VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# Every program and its manual page, and the licence, as paths under /usr.
tools=(quorvellintax quorvellintax-synth quorvellintax-accuracy quorvellintax-preview quorvellintax-mesh
  quorvellintax-calibrate)
expected="$scratch/expected"
{
  for tool in "${tools[@]}"; do
    echo "bin/$tool"
    echo "share/man/man1/$tool.1.gz"
  done
  echo "share/doc/quorvellintax/copyright"
} | sort > "$expected"

# check_tree DIR WHAT: DIR (a prefix or a package's usr/) holds exactly the
# expected files; the copyright is the LICENSE; each manual page is read by
# groff without a warning, and the synthesiser's names every option of the
# build tree's quorvellintax-synth --help (in $help).
check_tree() {
  local dir=$1 what=$2 page warnings option
  (cd "$dir" && find . -type f -o -type l) | sed 's|^\./||' | sort > "$scratch/found"
  if ! cmp -s "$expected" "$scratch/found"; then
    diff "$expected" "$scratch/found" >&2 || true
    fail "$what: not the expected files (above: < missing, > not expected)"
  fi
  cmp -s LICENSE "$dir/share/doc/quorvellintax/copyright" || fail "$what: the copyright is not LICENSE"
  for tool in "${tools[@]}"; do
    page="$dir/share/man/man1/$tool.1.gz"
    warnings=$(gzip -dc "$page" | groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "$what: $tool.1.gz: $warnings"
  done
  gzip -dc "$dir/share/man/man1/quorvellintax-synth.1.gz" > "$scratch/synth.1"
  for option in $(grep -o -- '^  --[a-z0-9-]*' "$help" | sed 's/^  //'); do
    grep -qF -- "\\fB${option//-/\\-}\\fR" "$scratch/synth.1" ||
      fail "$what: quorvellintax-synth.1 lacks $option"
  done
  echo "$what: ${#tools[@]} programs with their manual pages, and the copyright" >&2
}

# A box for the calibration, and the build tree's calibration help.
box_size=0.12x0.06x0.15
box_options=(--object box --frames 72 --box "$box_size" --box-centre 0.07,0.02)
calibrate_help="$scratch/calibrate-help"
build/calibrate/quorvellintax-calibrate --help > "$calibrate_help"

# The build tree's reference: its synthesiser's help, scan and cloud.
help="$scratch/help"
build/aids/synth/quorvellintax-synth --help > "$help"
scan_options=(--object vase --frames 12 --size 160x120)
build/aids/synth/quorvellintax-synth "${scan_options[@]}" --out "$scratch/reference" 2> /dev/null
(cd "$scratch/reference" && "$root/build/app/quorvellintax" > "$scratch/reference.ply" 2> /dev/null)
grep -qx 'element vertex 360' "$scratch/reference.ply" || fail "the reference cloud: unexpected vertex count"

# --- 2. cmake --install -----------------------------------------------------
echo "== packages: cmake --install" >&2
for build in build build-armhf; do
  cmake --install "$build" --prefix "$scratch/prefix-$build" > /dev/null
  check_tree "$scratch/prefix-$build" "cmake --install $build"
done
phase_done "cmake --install (amd64, armhf)"

# --- 3. The packages ----------------------------------------------------------
echo "== packages: Debian packages" >&2
rm -rf build/packages build-armhf/packages
cmake --build build --target package > /dev/null
cmake --build build-armhf --target package > /dev/null
amd64_deb=$(ls build/packages/quorvellintax_"$version"_amd64.deb)
armhf_deb=$(ls build-armhf/packages/quorvellintax_"$version"_armhf.deb)

# check_deb DEB ARCH: the control fields, then the files, unpacked into a
# scratch root.
check_deb() {
  local deb=$1 arch=$2 field depends unpacked
  for field in Package:quorvellintax Version:"$version" Architecture:"$arch"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] ||
      fail "$deb: ${field%%:*} '$(dpkg-deb -f "$deb" "${field%%:*}")', expected ${field#*:}"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  [ -n "$depends" ] || fail "$deb: no Depends field"
  for field in libjpeg62-turbo libpng16-16 libgmp10 libstdc++6 libc6 libopencv-core406 libopencv-imgproc406 \
    libopencv-calib3d406; do
    grep -q "\\b$field\\b" <<< "$depends" || fail "$deb: no dependency on $field"
  done
  for field in quorvellintax-synth quorvellintax-accuracy quorvellintax-preview quorvellintax-mesh; do
    grep -q "$field" <<< "$(dpkg-deb -f "$deb" Description)" || fail "$deb: the description lacks $field"
  done
  unpacked="$scratch/root-$arch"
  dpkg -x "$deb" "$unpacked"
  check_tree "$unpacked/usr" "$deb"
  check_needed "$deb" "$arch" "$depends" "$unpacked/usr/bin"
  echo "$deb: Depends: $depends" >&2
}

# check_needed DEB ARCH DEPENDS BIN: every shared library that a program in
# BIN needs comes from a Debian package of ARCH that DEPENDS names, so that
# installing the package brings all the programs can load.
check_needed() {
  local deb=$1 arch=$2 depends=$3 bin=$4 triplet library owner package libraries=()
  triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2> /dev/null)
  mapfile -t libraries < <(for tool in "${tools[@]}"; do
    readelf -d "$bin/$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
  done | sort -u)
  [ ${#libraries[@]} -gt 0 ] || fail "$deb: its programs need no shared library"
  for library in "${libraries[@]}"; do
    owner=$(dpkg -S "/usr/lib/$triplet/$library" "/lib/$triplet/$library" 2> /dev/null | head -n 1 || true)
    [ -n "$owner" ] || fail "$deb: no installed package holds $library"
    package=${owner%%:*}
    grep -q "\\(^\\|, \\)$package\\b" <<< "$depends" ||
      fail "$deb: its programs need $library from $package, which Depends does not name"
  done
  echo "$deb: the ${#libraries[@]} libraries its programs need all come from packages it depends on" >&2
}

check_deb "$amd64_deb" amd64
check_deb "$armhf_deb" armhf
# What apt-get install would do here, without doing it: the dependencies are
# there and nothing clashes.
dpkg --dry-run -i "$amd64_deb" > "$scratch/dry-run" 2>&1 || {
  cat "$scratch/dry-run" >&2
  fail "$amd64_deb: dpkg --dry-run -i refuses it"
}
echo "$amd64_deb: dpkg --dry-run -i installs it on this machine" >&2
phase_done "packages (amd64, armhf)"

# --- 4. The packages' programs ------------------------------------------------
echo "== packages: the unpacked programs" >&2
for arch in amd64 armhf; do
  bin="$scratch/root-$arch/usr/bin"
  runner=()
  case $arch in
    armhf)
      elf='^ELF 32-bit LSB .*ARM, EABI5'
      runner=("${qemu[@]}")
      ;;
    amd64) elf='^ELF 64-bit LSB .*x86-64' ;;
  esac
  for tool in "${tools[@]}"; do
    grep -q "$elf" <<< "$(file -b "$bin/$tool")" || fail "$arch: $tool is not a $arch ELF: $(file -b "$bin/$tool")"
  done
  "${runner[@]}" "$bin/quorvellintax-synth" --help | cmp -s - "$help" ||
    fail "$arch: quorvellintax-synth --help differs from the build tree's"
  scan="$scratch/scan-$arch"
  "${runner[@]}" "$bin/quorvellintax-synth" "${scan_options[@]}" --out "$scan" 2> /dev/null ||
    fail "$arch: quorvellintax-synth failed"
  status=0
  (cd "$scan" && "${runner[@]}" "$bin/quorvellintax" > cloud.ply 2> /dev/null) || status=$?
  [ "$status" -eq 0 ] || fail "$arch: quorvellintax exited with status $status"
  cmp -s "$scan/cloud.ply" "$scratch/reference.ply" || fail "$arch: the cloud differs from the build tree's"
  "${runner[@]}" "$bin/quorvellintax-accuracy" "${scan_options[@]}" --out "$scan" < "$scan/cloud.ply" > /dev/null ||
    fail "$arch: quorvellintax-accuracy does not accept the cloud"
  "${runner[@]}" "$bin/quorvellintax-preview" --size 100 "$scan/cloud.ply" "$scan/cloud.png" ||
    fail "$arch: quorvellintax-preview failed"
  [ "$(od -An -tx1 -N8 "$scan/cloud.png" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$arch: the preview is not a PNG"
  (cd "$scan" && "${runner[@]}" "$bin/quorvellintax-mesh" -o mesh.stl 2> /dev/null) ||
    fail "$arch: quorvellintax-mesh failed"
  [ "$(stat -c %s "$scan/mesh.stl")" -gt 84 ] || fail "$arch: the mesh has no faces"
  "${runner[@]}" "$bin/quorvellintax-calibrate" --help | cmp -s - "$calibrate_help" ||
    fail "$arch: quorvellintax-calibrate --help differs from the build tree's"
  box="$scratch/box-$arch"
  "${runner[@]}" "$bin/quorvellintax-synth" "${box_options[@]}" --out "$box" 2> /dev/null ||
    fail "$arch: quorvellintax-synth failed on the box"
  line=$(cd "$box" && "${runner[@]}" "$bin/quorvellintax-calibrate" --box "$box_size" 55 0.27 40.5 2 2 1 1 0 2> /dev/null) ||
    fail "$arch: quorvellintax-calibrate refused the box"
  [[ "$line" =~ ^quorvellintax\ 5[01]\.[0-9]{3}\ 0\.(29|30)[0-9]*\ 4[45]\.[0-9]{3}\ 2\ 2\ 1\ 1\ 0$ ]] ||
    fail "$arch: quorvellintax-calibrate printed '$line'"
  echo "$arch: the unpacked synthesiser and program made the build tree's cloud;" \
    "the accuracy check accepts it, the preview draws it, the mesh tool meshes it," \
    "the calibration measures the box" >&2
done
phase_done "unpacked programs (amd64, armhf)"

# --- 5. The set-up for a user without root ----------------------------------
# A user who can install nothing is told at the first thing missing all that
# ./test.sh needs as one command to run as root, and the script stops before
# it builds or writes anything. A package that no machine has stands in for
# a missing one; the user is nobody, who has no sudo.
echo "== packages: the set-up without root" >&2
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null && ! command -v sudo > /dev/null &&
  setpriv --reuid=nobody --regid=nogroup --clear-groups test -r scripts/setup.sh; then
  status=0
  setpriv --reuid=nobody --regid=nogroup --clear-groups env -u QUORVELLINTAX_TEST_RUN HOME=/nonexistent \
    QUORVELLINTAX_EXTRA_PACKAGES=quorvellintax-no-such-package bash scripts/test-fuzz.sh \
    > "$scratch/no-root.out" 2> "$scratch/no-root.err" || status=$?
  no_root_expected=(
    "scripts/test-fuzz.sh: these Debian packages are needed and not installed:"
    "That needs root, and this user is not root and has no sudo."
    "Run this as root, then run ./test.sh (or scripts/test-fuzz.sh alone) again:")
  for line in "${no_root_expected[@]}"; do
    grep -qxF "$line" "$scratch/no-root.err" ||
      { cat "$scratch/no-root.err" >&2; fail "without root: no line '$line'"; }
  done
  grep -qE "^  su -c '(.* && )?apt-get update && apt-get install --no-install-recommends .*quorvellintax-no-such-package'\$" \
    "$scratch/no-root.err" || { cat "$scratch/no-root.err" >&2; fail "without root: no su -c command"; }
  [ "$status" -eq 1 ] || fail "without root: scripts/test-fuzz.sh exited with status $status, not 1"
  [ ! -s "$scratch/no-root.out" ] || fail "without root: scripts/test-fuzz.sh wrote on standard output"
  echo "without root: scripts/test-fuzz.sh names the missing package in one su -c command and stops" >&2
else
  echo "without root: not checked (needs root, setpriv, no sudo, and the tree readable by nobody)" >&2
fi
phase_done "set-up without root"

print_timings "packages stage"
echo "Packages:"
echo "  $root/$amd64_deb"
echo "  $root/$armhf_deb"
