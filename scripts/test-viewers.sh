#!/usr/bin/env bash
# Real point-cloud software opens the program's PLY: synthesises a scan,
# turns it into clouds with the default and with other settings, and checks
# with Open3D (python3-open3d) and PCL (pcl-tools) that every vertex comes
# through with its position, normal and colour. Headless: nothing opens a
# window. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages python3 python3-numpy python3-open3d pcl-tools

echo "== viewers: Open3D and PCL read the program's PLY" >&2
build_tree build -- quorvellintax quorvellintax-synth

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/tools/synth/quorvellintax-synth --object vase --frames 60 --size 320x240 \
  --out "$work/frames" 2>/dev/null
program=$(pwd)/build/app/quorvellintax
(cd "$work/frames" && "$program" 2>/dev/null) > "$work/default.ply"
# One frame and one row per vertex: other positions, colours not averaged.
(cd "$work/frames" && "$program" 50 0.3 45 1 1 1 1 0 2>/dev/null) > "$work/single.ply"

# Debian's own interpreter, whichever python3 comes first on PATH: the
# packages above install into it. No display is needed or used, and no
# compiled modules are left in tests/viewers/.
env -u DISPLAY PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/viewers/test_viewers.py \
  "$work/default.ply" "$work/single.ply"
