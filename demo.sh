#!/usr/bin/env bash
# Builds quorvellintax, writes a small sample scan of a vase into
# demo-output/frames/ and turns it into demo-output/scan.ply.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_tree build -- quorvellintax quorvellintax-sample

rm -rf demo-output
mkdir -p demo-output/frames
./build/tools/quorvellintax-sample demo-output/frames
(cd demo-output/frames && ../../build/app/quorvellintax) > demo-output/scan.ply
echo
echo "Point cloud: $(pwd)/demo-output/scan.ply ($(sed -n 's/^element vertex //p' demo-output/scan.ply) vertices)"
