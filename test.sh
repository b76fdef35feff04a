#!/usr/bin/env bash
# Runs every test: the release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each further stage
# below. Installs what is missing, for every stage at once before the first
# starts; a user who cannot install is told all of it, as one command.
set -euo pipefail
cd "$(dirname "$0")"
export QUORVELLINTAX_TEST_RUN=1  # the stages' set-up messages speak of ./test.sh
source scripts/setup.sh
require_test_packages

echo "== release build and tests" >&2
build_tree build -DQUORVELLINTAX_BENCH=ON
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer" >&2
build_tree build-sanitize -DQUORVELLINTAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-sanitize && ctest --output-on-failure -j "$jobs")

# Further stages: one script each under scripts/, each doing its own set-up.
bash scripts/test-fuzz.sh
bash scripts/test-valgrind.sh
bash scripts/test-tsan.sh
bash scripts/test-viewers.sh
bash scripts/test-arm.sh
bash scripts/test-packages.sh
