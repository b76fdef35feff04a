#!/usr/bin/env bash
# Builds quorvellintax and its scan synthesiser, synthesises the scan of a
# vase (200 frames of 640 x 480, default settings) into demo-output/frames/
# and turns it into demo-output/scan.ply and a picture of the cloud,
# demo-output/scan.png, and with quorvellintax-mesh into the
# watertight mesh demo-output/mesh.ply and its picture, demo-output/mesh.png.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_tree build -- quorvellintax quorvellintax-synth quorvellintax-preview quorvellintax-mesh

rm -rf demo-output
mkdir -p demo-output/frames
./build/aids/synth/quorvellintax-synth --object vase --out demo-output/frames
(cd demo-output/frames && ../../build/app/quorvellintax) > demo-output/scan.ply

./build/preview/quorvellintax-preview demo-output/scan.ply demo-output/scan.png
(cd demo-output/frames && ../../build/mesh/quorvellintax-mesh -o ../mesh.ply)
./build/preview/quorvellintax-preview --z-up demo-output/mesh.ply demo-output/mesh.png

echo
echo "Point cloud: $(pwd)/demo-output/scan.ply ($(sed -n 's/^element vertex //p' demo-output/scan.ply) vertices)"
echo "Picture:     $(pwd)/demo-output/scan.png"
echo "Mesh:        $(pwd)/demo-output/mesh.ply (watertight, z up)"
echo "Picture:     $(pwd)/demo-output/mesh.png"
