#!/usr/bin/env bash
# Builds quorvellintax and its scan synthesiser, synthesises the scan of a
# vase (200 frames of 640 x 480, default settings) into demo-output/frames/
# and turns it into demo-output/scan.ply.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_tree build -- quorvellintax quorvellintax-synth

rm -rf demo-output
mkdir -p demo-output/frames
./build/tools/synth/quorvellintax-synth --object vase --out demo-output/frames
(cd demo-output/frames && ../../build/app/quorvellintax) > demo-output/scan.ply

# --- picture of the cloud: demo-output/scan.png (quorvellintax-preview IN.ply OUT.png) goes here ---

echo
echo "Point cloud: $(pwd)/demo-output/scan.ply ($(sed -n 's/^element vertex //p' demo-output/scan.ply) vertices)"
