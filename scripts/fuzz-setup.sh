# Sourced by scripts/test-fuzz.sh and bench/fuzz.sh: installs clang and
# builds the libFuzzer targets in build-fuzz/.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
require_packages "${fuzz_packages[@]}"
build_tree build-fuzz -DQUORVELLINTAX_FUZZ=ON -DQUORVELLINTAX_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -- jpeg_fuzzer settings_fuzzer coefficient_fuzzer ply_fuzzer scan_fuzzer

# corpus_of TARGET: the seed corpus directory of a fuzz target.
corpus_of() {
  case "$1" in
    jpeg_fuzzer | coefficient_fuzzer | scan_fuzzer) echo tests/corpus/jpeg ;;
    settings_fuzzer) echo tests/corpus/settings ;;
    ply_fuzzer) echo tests/corpus/ply ;;
    *) echo "unknown fuzz target $1" >&2; return 1 ;;
  esac
}
