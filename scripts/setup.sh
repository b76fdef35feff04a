# Sourced by demo.sh, test.sh and the scripts under scripts/ and bench/:
# installs the Debian packages the build needs when any is missing, and
# defines require_packages PACKAGE... and build_tree DIR [cmake options...].
#
# Installing needs root: apt-get runs as root, or through sudo for another
# user. Its output goes to build/apt.log; the terminal gets a one-line note,
# and the end of that output when apt-get fails.

apt_updated=""  # set once apt-get update has run; clear it to have it run again
apt_log="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/apt.log"

# root_command WHAT COMMAND: sets the array sudo to what runs a command as
# root (nothing for root, sudo for another user). Without sudo it says WHAT
# is needed and how to run COMMAND as root, and stops the script.
root_command() {
  sudo=()
  if [ "$(id -u)" -eq 0 ]; then return 0; fi
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
    return 0
  fi
  cat >&2 <<MESSAGE
$0: $1
That needs root, and this user is not root and has no sudo.
Run it as root, then run $0 again:
  su -c '$2'
MESSAGE
  exit 1
}

# require_packages PACKAGE...: apt-get installs those that are not installed.
# Stops the script with status 1 when they cannot be installed.
require_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  local sudo=()
  root_command "these Debian packages are needed and not installed:
  ${missing[*]}" "apt-get update && apt-get install --no-install-recommends ${missing[*]}"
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

# apt_failed LINE STEP: shows the end of the log from LINE on and stops.
apt_failed() {
  {
    echo "$0: apt-get $2 failed; the end of its output ($apt_log has all of it):"
    tail -n "+$1" "$apt_log" | tail -n 40
  } >&2
  exit 1
}

require_packages cmake g++ make libjpeg62-turbo-dev libpng-dev libgtest-dev libbenchmark-dev libcgal-dev \
  libeigen3-dev libopencv-calib3d-dev libopencv-imgproc-dev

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
