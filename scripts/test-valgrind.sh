#!/usr/bin/env bash
# Runs the end-to-end tests once under valgrind memcheck, the test binaries
# and every quorvellintax process they start: any memory error or definite
# leak fails the stage. valgrind's reports go to build/valgrind/, not to the
# program's standard error, which the tests compare byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
require_packages "${valgrind_packages[@]}"

echo "== valgrind memcheck: end-to-end tests" >&2
build_tree build -DQUORVELLINTAX_BENCH=ON -- quorvellintax end_to_end_test hostile_frames_test \
  parallel_frames_test
logs="$PWD/build/valgrind"  # absolute: the tests run the program in other directories
rm -rf "$logs"
mkdir -p "$logs"
# libjpeg-turbo's SIMD upsampling reads the padding beyond a row's end and
# masks it out again; memcheck cannot follow the masking through the vector
# arithmetic and reports the last pixels of 4:2:0 and 4:2:2 rows of some widths
# as undefined (the same frames decode to the same bytes with the SIMD code
# off, under any malloc fill pattern). The C code path decodes to identical
# pixels and memcheck follows it exactly.
export JSIMD_FORCENONE=1
status=0
for test in end_to_end_test hostile_frames_test parallel_frames_test; do
  # A process with an error exits with 99, which its test sees as a wrong
  # status; the logs are checked as well. valgrind opens files of its own at
  # start, so a program started with descriptor 1 closed finds it open: that
  # one case runs in the other builds only.
  valgrind --tool=memcheck --trace-children=yes --trace-children-skip='*/head' \
    --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
    --log-file="$logs/$test.%p.log" "./build/tests/$test" \
    --gtest_filter=-*standard_output_closed || status=1
done
# A forked child that went on to exec leaves a log without a summary; the
# exec'd program has its own.
bad=$(grep -l -E "ERROR SUMMARY: [1-9]|definitely lost: [1-9]" "$logs"/*.log || true)
if [ -n "$bad" ]; then
  cat $bad >&2
  status=1
fi
echo "valgrind: $(grep -l "ERROR SUMMARY" "$logs"/*.log | wc -l) processes checked," \
  "$(grep -l "Command: .*/quorvellintax" "$logs"/*.log | wc -l) of them quorvellintax" >&2
exit $status
