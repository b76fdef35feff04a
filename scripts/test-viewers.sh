#!/usr/bin/env bash
# Real point-cloud software opens the program's PLY: writes a sample scan,
# turns it into clouds with the default and with other settings, and checks
# with Open3D (python3-open3d) and PCL (pcl-tools) that every vertex comes
# through with its position, normal and colour. Headless: nothing opens a
# window. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages python3 python3-numpy python3-open3d pcl-tools

echo "== viewers: Open3D and PCL read the program's PLY" >&2
build_tree build -- quorvellintax quorvellintax-sample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
./build/tools/quorvellintax-sample "$work/frames" >/dev/null
program=$(pwd)/build/app/quorvellintax
(cd "$work/frames" && "$program" 2>/dev/null) > "$work/default.ply"
# One frame and one row per vertex: other positions, colours not averaged.
(cd "$work/frames" && "$program" 50 0.3 45 1 1 1 1 0 2>/dev/null) > "$work/single.ply"

# Debian's own interpreter, whichever python3 comes first on PATH: the
# packages above install into it. No display is needed or used.
env -u DISPLAY /usr/bin/python3 tests/viewers/test_viewers.py "$work/default.ply" "$work/single.ply"
