#!/bin/sh
# The tools' --help and -h: the usage on standard output, nothing on standard
# error, status 0 and no file written, wherever the flag stands among the
# options; a help that cannot be written is an error with the tool's failure
# status. The synthesiser's and the accuracy check's help describes every
# option of their usage line, and their parser knows every option the help
# describes.
#
# Every tool's lone --version: its name and version on standard output,
# nothing on standard error, status 0; status 1 when it cannot be written.
#
# Usage: tool_help_test.sh EMULATOR SYNTH ACCURACY [PREVIEW [MESH [CALIBRATE]]]
#   EMULATOR: the shell words that run a target binary, '' for a native build.
#   PREVIEW or MESH '-': that tool is not built.
set -u
emulator=$1
synth=$2
accuracy=$3
preview=${4:-}
[ "$preview" = - ] && preview=""
mesh=${5:-}
[ "$mesh" = - ] && mesh=""
calibrate=${6:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run TOOL ARGS...: runs the tool in an empty directory; its standard output,
# standard error and status in $work/out, $work/err, $status.
run() {
  rm -rf "$work/dir"
  mkdir "$work/dir"
  status=0
  (cd "$work/dir" && eval "$emulator \"\$@\"") > "$work/out" 2> "$work/err" || status=$?
}

# Tool, its name, the status when its help cannot be written, and the command
# lines (word lists) that ask for help.
cases="$synth quorvellintax-synth 1 --help|-h|--frames 3 --help|--help --object teapot|-h 50 0.3 45 2 2 1 1 0
$accuracy quorvellintax-accuracy 2 --help|-h|--object box --help|--help --frames 0|-h 50 0.3 45 2 2 1 1 0"
if [ -n "$preview" ]; then
  cases="$cases
$preview quorvellintax-preview 1 --help|-h|--size 100 --help|--help a.ply"
fi
if [ -n "$mesh" ]; then
  cases="$cases
$mesh quorvellintax-mesh 1 --help|-h|-o mesh.ply --help|--help --format vrml|--points -h 50 0.3 45 2 2 1 1 0"
fi

while read -r tool name write_failure lines; do
  IFS='|'
  for line in $lines; do
    unset IFS
    # shellcheck disable=SC2086
    run "$tool" $line
    what="$name $line"
    [ "$status" -eq 0 ] || fail "$what: status $status"
    head -n 1 "$work/out" | grep -q "^usage: $name " || fail "$what: no usage line on standard output"
    [ -s "$work/err" ] && fail "$what: standard error: $(cat "$work/err")"
    [ -n "$(ls -A "$work/dir")" ] && fail "$what: wrote $(ls -A "$work/dir")"
  done
  unset IFS
  status=0
  (eval "$emulator \"\$tool\" --help") > /dev/full 2> "$work/err" || status=$?
  [ "$status" -eq "$write_failure" ] || fail "$name --help > /dev/full: status $status"
  grep -q "^$name: standard output" "$work/err" || fail "$name --help > /dev/full: no message"
done <<CASES
$cases
CASES

for tool in "$synth" "$accuracy"; do
  name=$(basename "$tool")
  run "$tool" --help
  cp "$work/out" "$work/help"
  # The usage line runs to the first empty line; the entries are indented by two.
  usage_options=$(sed '/^$/q' "$work/help" | grep -o -- '--[a-z0-9-]*' | sort -u)
  entry_options=$(grep -o -- '^  --[a-z0-9-]*' "$work/help" | sed 's/^  //' | sort -u)
  for option in $usage_options; do
    echo "$entry_options" | grep -qx -- "$option" || fail "$name: $option is in the usage, not in the help"
  done
  # Each option with an empty value, then a bad one: the parser takes the
  # option, whatever it makes of the value, and refuses the command line.
  for option in $entry_options; do
    [ "$option" = --help ] && continue
    [ "$option" = --version ] && continue
    run "$tool" "$option" '' --frames 0
    if [ "$status" -ne 2 ] || grep -q "unknown option" "$work/err"; then
      fail "$name $option: the parser does not take it (status $status): $(head -n 1 "$work/err")"
    fi
  done
done

# An option's value is not a flag: --out -h names the scan's directory.
run "$synth" --frames 1 --size 16x16 --out -h
[ "$status" -eq 0 ] && [ -f "$work/dir/-h/00000000.jpg" ] || fail "--out -h did not write into ./-h"

for tool in "$synth" "$accuracy" $preview $mesh $calibrate; do
  name=$(basename "$tool")
  run "$tool" --version
  grep -qx "$name [0-9][0-9.]*" "$work/out" && [ "$status" -eq 0 ] && [ ! -s "$work/err" ] ||
    fail "$name --version: status $status, '$(head -n 1 "$work/out")', '$(head -n 1 "$work/err")'"
  if [ -w /dev/full ]; then
    status=0
    (cd "$work/dir" && eval "$emulator \"\$tool\" --version") > /dev/full 2> "$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q "^$name: cannot write the version" "$work/err" ||
      fail "$name --version > /dev/full: status $status, '$(head -n 1 "$work/err")'"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "every tool's help as expected"
