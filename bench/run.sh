#!/usr/bin/env bash
# Builds and runs the benchmarks. Figures are comparable within one run only:
# read the laser column search and the frame against the decode baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_tree build -DQUORVELLINTAX_BENCH=ON -- profile_bench
./build/bench/profile_bench "$@"
