#!/usr/bin/env bash
# Runs the tests that start the program under ThreadSanitizer: the program's
# worker threads and the frame loop that reports their results, and the mesh
# tool's, which read the frames on worker threads too. A data race
# or a lock-order problem ends the program with status 66 and a report on
# its standard error, which the tests see as a wrong status and wrong words.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

echo "== ThreadSanitizer: the program's worker threads" >&2
build_tree build-tsan -DQUORVELLINTAX_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -- \
  quorvellintax parallel_frames_test end_to_end_test hostile_frames_test quorvellintax-mesh \
  mesh_end_to_end_test
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
# GCC 12's ThreadSanitizer cannot start where the kernel randomises mmap
# addresses with more bits than it expects ("unexpected memory mapping");
# there the tests run with address randomisation off, which the children
# inherit. Where that is not allowed either, the stage says so and stops.
runner=()
starts() { "$@" ./build-tsan/tests/parallel_frames_test --gtest_list_tests >/dev/null 2>&1; }
if ! starts; then
  if starts setarch "$(uname -m)" -R; then
    runner=(setarch "$(uname -m)" -R)
  else
    echo "ThreadSanitizer cannot start on this machine; stage skipped" >&2
    exit 0
  fi
fi
for test in parallel_frames_test end_to_end_test hostile_frames_test mesh_end_to_end_test; do
  "${runner[@]}" "./build-tsan/tests/$test" --gtest_brief=1
done
