#!/usr/bin/env bash
# Real point-cloud software opens the program's PLY: synthesises a scan,
# turns it into clouds with the default and with other settings, and checks
# with Open3D (python3-open3d) and PCL (pcl-tools) that every vertex comes
# through with its position, normal and colour; then makes meshes of
# synthesised scans with quorvellintax-mesh in every format and checks with
# Open3D that they are watertight, with MeshLab (meshlabserver) that they are
# closed, two-manifold and in one piece, and that CloudCompare loads them.
# Headless: nothing opens a window (MeshLab and CloudCompare, which want a
# display, get xvfb-run's virtual one).
# Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages "${viewer_packages[@]}"

echo "== viewers: Open3D and PCL read the program's PLY" >&2
build_tree build -- quorvellintax quorvellintax-synth quorvellintax-mesh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/aids/synth/quorvellintax-synth --object vase --frames 60 --size 320x240 \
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

echo "== viewers: Open3D finds quorvellintax-mesh's meshes watertight" >&2
mesh_tool=$(pwd)/build/mesh/quorvellintax-mesh
mesh_dirs=()
# make_meshes NAME SYNTH-OPTIONS... -- SETTINGS...: a scan and its meshes.
make_meshes() {
  local name=$1 synth=() settings=()
  shift
  while [ "$1" != -- ]; do synth+=("$1"); shift; done
  shift
  settings=("$@")
  ./build/aids/synth/quorvellintax-synth "${synth[@]}" --out "$work/$name" "${settings[@]}" 2>/dev/null
  (
    cd "$work/$name"
    "$mesh_tool" -o mesh.ply "${settings[@]}" 2>/dev/null
    "$mesh_tool" -o mesh-ascii.ply --format ply-ascii "${settings[@]}" 2>/dev/null
    "$mesh_tool" -o mesh.stl "${settings[@]}" 2>/dev/null
    "$mesh_tool" "${settings[@]}" 2>/dev/null > mesh.obj --format obj
    "$mesh_tool" --points "${settings[@]}" 2>/dev/null > points.ply
  )
  mesh_dirs+=("$work/$name")
}
make_meshes vase --object vase --frames 60 --size 320x240 --
make_meshes box --object box --frames 60 --size 320x240 -- 50 0.3 45 1 1 1 1 0
make_meshes sphere --object sphere --frames 48 --size 320x240 --stripe-width 4 --stripe-peak 400 \
  -- 50 0.3 45 1 2 1 1 90
make_meshes cylinder --object cylinder --frames 40 --size 160x120 -- 50 0.3 45 1 1 1 1 0
env -u DISPLAY PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/viewers/test_mesh.py "${mesh_dirs[@]}"

echo "== viewers: MeshLab and CloudCompare open quorvellintax-mesh's meshes" >&2
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/viewers/test_mesh_apps.py "${mesh_dirs[@]}"
