#!/usr/bin/env bash
# Runs .ci/run on a clone of HEAD inside a minimal Debian 12 (debootstrap
# --variant=minbase) in build-chroot/, to show that ./test.sh installs all it
# needs on a machine that has nothing but the base system. Needs root and the
# network to Debian's mirror. Not part of ./test.sh: it takes minutes and a
# few gigabytes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages debootstrap git

root="$PWD/build-chroot"
if [ ! -x "$root/bin/bash" ]; then
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
  cat > "$root/etc/apt/sources.list" <<'LIST'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mounted=()
unmount() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
}
trap unmount EXIT
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount -t sysfs sys "$root/sys" && mounted+=("$root/sys")

rm -rf "$root/src"
git clone -q . "$root/src"
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root bash -c 'cd /src && time bash .ci/run'
echo "check-clean-machine: .ci/run passed in a minimal Debian 12" >&2
