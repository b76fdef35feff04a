#!/usr/bin/env bash
# Builds quorvellintax and its tools, synthesises the scan of a vase (200
# frames of 640 x 480, default settings) into demo-output/frames/ and makes
# of it, each with a picture of its front, side and top views:
#  - demo-output/cloud-raw.ply: the program's own cloud, as quorvellintax
#    writes it; every examined row of every frame gives a point, so the rows
#    above and below the vase, where the laser meets nothing, give stray ones;
#  - demo-output/clean-cloud.ply: the clean cloud of quorvellintax-mesh
#    --points, only the rows that saw the laser, averaged as the program does;
#  - demo-output/mesh.ply: the watertight mesh of quorvellintax-mesh.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_tree build -- quorvellintax quorvellintax-synth quorvellintax-preview quorvellintax-mesh

rm -rf demo-output
mkdir -p demo-output/frames
./build/aids/synth/quorvellintax-synth --object vase --out demo-output/frames
(cd demo-output/frames && ../../build/app/quorvellintax) > demo-output/cloud-raw.ply
(cd demo-output/frames && ../../build/mesh/quorvellintax-mesh --points) > demo-output/clean-cloud.ply
(cd demo-output/frames && ../../build/mesh/quorvellintax-mesh -o ../mesh.ply)

./build/preview/quorvellintax-preview demo-output/cloud-raw.ply demo-output/cloud-raw.png
./build/preview/quorvellintax-preview --z-up demo-output/clean-cloud.ply demo-output/clean-cloud.png
./build/preview/quorvellintax-preview --z-up demo-output/mesh.ply demo-output/mesh.png

vertices() { sed -n 's/^element vertex //p' "$1" | head -n 1; }
cd demo-output
cat <<DONE

In $(pwd)/:
  frames/          the synthesised scan, quorvellintax's input (run the programs in there)
  cloud-raw.ply    the program's own cloud, $(vertices cloud-raw.ply) vertices, stray points and all: every
                   examined row gives a point, and the rows above and below the vase, where
                   the laser meets nothing, give the dark bands and the wide dark disc in
                   its picture, cloud-raw.png
  clean-cloud.ply  the clean cloud, $(vertices clean-cloud.ply) vertices, z up (quorvellintax-mesh --points:
                   only the rows that saw the laser); its picture: clean-cloud.png
  mesh.ply         the watertight mesh (quorvellintax-mesh), z up; its picture: mesh.png
DONE
