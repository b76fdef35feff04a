# Sourced by demo.sh, test.sh and the scripts under scripts/ and bench/:
# installs the Debian packages the build needs when any is missing, and
# defines require_packages PACKAGE..., require_test_packages and
# build_tree DIR [cmake options...].
#
# Every package list of ./test.sh is here, so that one look finds all that a
# machine lacks. Installing needs root: apt-get runs as root, or through sudo
# for another user. Its output goes to build/apt.log; the terminal gets a
# one-line note, and the end of that output when apt-get fails. A user with
# neither is told, once, every package and step that the whole ./test.sh
# needs, as one command to run as root.

apt_updated=""  # set once apt-get update has run; clear it to have it run again
apt_log="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/apt.log"

# What the build needs: compilers, libraries, and file and dpkg-dev for the
# Debian package (CPack reads the binaries' dependencies with them), groff
# for the manual pages' check. QUORVELLINTAX_EXTRA_PACKAGES (names separated
# by spaces) adds to it, to see what a machine without them is told.
read -r -a extra_packages <<< "${QUORVELLINTAX_EXTRA_PACKAGES:-}"
build_packages=(cmake g++ make file dpkg-dev
  groff-base
  libjpeg62-turbo-dev libpng-dev libgtest-dev libbenchmark-dev libcgal-dev
  libeigen3-dev libopencv-calib3d-dev libopencv-imgproc-dev "${extra_packages[@]}")
# What each further stage of ./test.sh adds.
fuzz_packages=(clang libclang-rt-14-dev)
valgrind_packages=(valgrind)
viewer_packages=(python3 python3-numpy python3-open3d pcl-tools meshlab cloudcompare xvfb xauth)
arm_stage_packages=(libjpeg-turbo-progs)  # jpegtran, for the damaged scan
package_stage_packages=(dpkg-dev file groff-base gzip)
# The ARM cross build (scripts/setup-armhf.sh), on Debian's armhf
# architecture. libpng-dev:armhf and libcgal-dev:armhf are multiarch: they
# come in the version of the build machine's package, which apt-get brings up
# to the same version. CGAL is header-only; the mesh tool builds on GMP and
# MPFR. OpenCV's armhf -dev packages cannot be installed beside the amd64 ones
# (their highgui and imgcodecs dependencies clash), but its armhf runtime
# libraries can: the cross build takes OpenCV's headers from the amd64
# packages (they are the same on both) and links these .so.406 files.
armhf_packages=(g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user dpkg-dev
  libc6:armhf libstdc++6:armhf libjpeg62-turbo-dev:armhf libpng-dev:armhf libgtest-dev:armhf
  libcgal-dev:armhf libgmp-dev:armhf libmpfr-dev:armhf
  libopencv-core406:armhf libopencv-imgproc406:armhf libopencv-calib3d406:armhf)
test_packages=("${build_packages[@]}" "${fuzz_packages[@]}" "${valgrind_packages[@]}"
  "${viewer_packages[@]}" "${armhf_packages[@]}" "${arm_stage_packages[@]}"
  "${package_stage_packages[@]}")

# missing_packages PACKAGE...: prints those of them that are not installed,
# one a line, each once.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done | awk '!seen[$0]++'
}

# armhf_missing: true when dpkg lacks Debian's armhf architecture.
armhf_missing() {
  ! grep -qx armhf <<< "$(dpkg --print-foreign-architectures 2>/dev/null)"
}

# can_install: true for root, or another user with sudo.
can_install() {
  [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

# install_command PACKAGE...: the command that installs them as root, with
# the armhf architecture added first when dpkg lacks it and one of them is an
# armhf package (or the word armhf stands among them).
install_command() {
  local steps=() packages=() package armhf=""
  for package in "$@"; do
    if [ "$package" = armhf ]; then armhf=1; continue; fi
    if [[ "$package" == *:armhf ]]; then armhf=1; fi
    packages+=("$package")
  done
  if armhf_missing && [ -n "$armhf" ]; then steps+=("dpkg --add-architecture armhf"); fi
  if [ ${#packages[@]} -gt 0 ]; then
    steps+=("apt-get update" "apt-get install --no-install-recommends ${packages[*]}")
  fi
  local command
  command=$(printf ' && %s' "${steps[@]}")
  echo "su -c '${command# && }'"
}

# cannot_install WHAT PACKAGE...: for a user who is neither root nor has
# sudo: says WHAT is needed, and as one command to run as root every package
# and step that ./test.sh needs and this machine lacks (a script outside
# ./test.sh gives its own PACKAGEs' command first), and stops the script.
cannot_install() {
  local what=$1 all=()
  shift
  mapfile -t all < <(missing_packages "${test_packages[@]}" "$@")
  {
    echo "$0: $what"
    echo "That needs root, and this user is not root and has no sudo."
    if [ -z "${QUORVELLINTAX_TEST_RUN:-}" ] && [[ "$0" != *scripts/test-*.sh ]]; then
      echo "Run this as root, then run $0 again:"
      echo "  $(install_command "$@")"
      if [ "${all[*]}" = "$*" ] && ! armhf_missing; then exit 1; fi
      echo "./test.sh needs more; all of it, every stage together:"
    else
      echo "All that ./test.sh needs, every stage together, and this machine lacks:"
    fi
    if armhf_missing; then echo "  Debian's armhf architecture (dpkg --add-architecture armhf), for the ARM cross build"; fi
    local noun=packages
    if [ ${#all[@]} -eq 1 ]; then noun=package; fi
    echo "  ${#all[@]} Debian $noun: ${all[*]}"
    local again=./test.sh
    if [ -z "${QUORVELLINTAX_TEST_RUN:-}" ] && [[ "$0" == *scripts/test-*.sh ]]; then
      again="./test.sh (or $0 alone)"
    fi
    echo "Run this as root, then run $again again:"
    echo "  $(install_command armhf "${all[@]}")"
  } >&2
  exit 1
}

# root_command WHAT PACKAGE...: sets the array sudo to what runs a command
# as root (nothing for root, sudo for another user); without either it says
# WHAT is needed and stops the script (cannot_install).
root_command() {
  sudo=()
  if [ "$(id -u)" -eq 0 ]; then return 0; fi
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
    return 0
  fi
  cannot_install "$@"
}

# add_armhf_architecture: adds Debian's armhf architecture to dpkg when it is
# missing (it stays added); the next apt-get update brings its package lists.
add_armhf_architecture() {
  if ! armhf_missing; then return 0; fi
  local sudo=()
  root_command "the ARM cross build needs Debian's armhf architecture added to dpkg" "${armhf_packages[@]}"
  echo "Adding the armhf architecture" >&2
  "${sudo[@]}" dpkg --add-architecture armhf
  apt_updated=""
}

# require_packages PACKAGE...: apt-get installs those that are not installed.
# Stops the script with status 1 when they cannot be installed.
require_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  local sudo=()
  root_command "these Debian packages are needed and not installed:
  ${missing[*]}" "${missing[@]}"
  mkdir -p "$(dirname "$apt_log")"
  echo "Installing: ${missing[*]} (apt-get's output: $apt_log)" >&2
  local start=1
  if [ -f "$apt_log" ]; then start=$(($(wc -l <"$apt_log") + 1)); fi
  echo "== $(date '+%F %T') $0: ${missing[*]}" >>"$apt_log"
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900)
  if [ -z "$apt_updated" ]; then
    "${apt[@]}" update >>"$apt_log" 2>&1 || apt_failed "$start" update
    apt_updated=1
  fi
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >>"$apt_log" 2>&1 ||
    apt_failed "$start" "install ${missing[*]}"
}

# require_test_packages: everything every stage of ./test.sh needs, the armhf
# architecture included, before the first stage starts; stage by stage, in
# the order the stages would install it.
require_test_packages() {
  if ! can_install && { armhf_missing || [ -n "$(missing_packages "${test_packages[@]}")" ]; }; then
    cannot_install "the tests need Debian packages that are not installed."
  fi
  require_packages "${fuzz_packages[@]}"
  require_packages "${valgrind_packages[@]}"
  require_packages "${viewer_packages[@]}"
  add_armhf_architecture
  require_packages "${armhf_packages[@]}"
  require_packages "${arm_stage_packages[@]}"
  require_packages "${package_stage_packages[@]}"
}

# apt_failed LINE STEP: shows the end of the log from LINE on and stops.
apt_failed() {
  {
    echo "$0: apt-get $2 failed; the end of its output ($apt_log has all of it):"
    tail -n "+$1" "$apt_log" | tail -n 40
  } >&2
  exit 1
}

require_packages "${build_packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)

# build_tree DIR [cmake options...] [-- targets...]: configures and builds one
# build tree. A toolchain file counts only when a tree is first configured,
# and CMake warns that it was not used when it is given again, so it is left
# out for a tree that already has one.
build_tree() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    if [[ "$1" != -DCMAKE_TOOLCHAIN_FILE=* ]] ||
      ! grep -q '^CMAKE_TOOLCHAIN_FILE:' "$dir/CMakeCache.txt" 2>/dev/null; then options+=("$1"); fi
    shift
  done
  if [ $# -gt 0 ]; then shift; targets=("$@"); fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUORVELLINTAX_TESTS=ON "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$jobs"
  fi
}
