#!/usr/bin/env bash
# Runs every test: the release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_tree build -DQUORVELLINTAX_BENCH=ON
(cd build && ctest --output-on-failure -j "$jobs")

build_tree build-sanitize -DQUORVELLINTAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
