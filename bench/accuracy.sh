#!/usr/bin/env bash
# Accuracy of the program against a known answer: synthesises the demo's scan
# (the vase, 200 frames of 640 x 480, default settings), reconstructs it with
# quorvellintax and prints how far the cloud's points lie from the vase's true
# surface, RMS and maximum, in the length unit and in pixels, beside the bound
# the model allows (aids/synth/accuracy.h).
#
# Usage: bench/accuracy.sh [synthesiser options] [the eight settings]
# e.g.   bench/accuracy.sh --object box 50 0.3 45 1 1 1 1 0
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_tree build -- quorvellintax quorvellintax-synth quorvellintax-accuracy >/dev/null

# The settings are the arguments that are not options or option values.
settings=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --*) i=$((i + 1)) ;;
    *) settings+=("${args[i]}") ;;
  esac
done

scan=$(mktemp -d)
trap 'rm -rf "$scan"' EXIT
./build/aids/synth/quorvellintax-synth "$@" --out "$scan" 2>/dev/null
(cd "$scan" && "$OLDPWD/build/app/quorvellintax" "${settings[@]}" > scan.ply 2>/dev/null)
./build/aids/synth/quorvellintax-accuracy "$@" --out "$scan" < "$scan/scan.ply"
