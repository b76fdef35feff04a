# Sourced by demo.sh, test.sh and the scripts under scripts/ and bench/:
# installs the Debian packages the build needs when any is missing, and
# defines require_packages PACKAGE... and build_tree DIR [cmake options...].

apt_updated=""

# require_packages PACKAGE...: apt-get installs those that are not installed.
require_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900)
  if [ -z "$apt_updated" ]; then
    "${apt[@]}" update
    apt_updated=1
  fi
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

require_packages cmake g++ make libjpeg62-turbo-dev libpng-dev libgtest-dev libbenchmark-dev

jobs=$(nproc 2>/dev/null || echo 2)

# build_tree DIR [cmake options...] [-- targets...]: configures and builds one
# build tree.
build_tree() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  if [ $# -gt 0 ]; then shift; targets=("$@"); fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUORVELLINTAX_TESTS=ON "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$jobs"
  fi
}
