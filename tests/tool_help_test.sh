#!/bin/sh
# Every tool's command line answered alike, tool by tool from one table:
# - --help and -h, wherever the flag stands among the options: the usage on
#   standard output, nothing on standard error, status 0, no file written;
# - a lone --version: the tool's name and version, status 0;
# - either written to a full standard output: status 1 and one line on
#   standard error saying what could not be written and the system's reason;
# - an unknown option, first or last on the line: status 2 and the message
#   "TOOL: unknown option "NAME"", the name quoted as every message quotes
#   what the user typed.
# The mesh tool refuses an output name of another format's extension.
# The synthesiser's and the accuracy check's help describes every option of
# their usage line, and their parser knows every option the help describes.
#
# Usage: tool_help_test.sh EMULATOR PROGRAM SYNTH ACCURACY PREVIEW MESH CALIBRATE
#   EMULATOR: the shell words that run a target binary, '' for a native build.
#   PREVIEW, MESH or CALIBRATE '-': that tool is not built.
set -u
emulator=$1
program=$2
synth=$3
accuracy=$4
preview=$5
mesh=$6
calibrate=$7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# run TOOL ARGS...: runs the tool in an empty directory, with nothing on its
# standard input (which must not take the table below from the loop); its
# standard output, standard error and status in $work/out, $work/err, $status.
run() {
  rm -rf "$work/dir"
  mkdir "$work/dir"
  status=0
  (cd "$work/dir" && eval "$emulator \"\$@\"") < /dev/null > "$work/out" 2> "$work/err" || status=$?
}

# run_full TOOL ARGS...: the same with standard output on /dev/full.
run_full() {
  rm -rf "$work/dir"
  mkdir "$work/dir"
  status=0
  (cd "$work/dir" && eval "$emulator \"\$@\"") < /dev/null > /dev/full 2> "$work/err" || status=$?
}

# The table, one tool a line, its fields separated by ";": the tool, its
# name, the command lines (word lists, "|" between them) that ask for help,
# and the words of a command line it takes, which an unknown option is put
# before and after ("-": the tool takes no options, its arguments are all
# settings).
cases="$program;quorvellintax;--help|-h;-
$synth;quorvellintax-synth;--help|-h|--frames 3 --help|--help --object teapot|-h 50 0.3 45 2 2 1 1 0;--frames 3
$accuracy;quorvellintax-accuracy;--help|-h|--object box --help|--help --frames 0|-h 50 0.3 45 2 2 1 1 0;--frames 3"
if [ "$preview" != - ]; then
  cases="$cases
$preview;quorvellintax-preview;--help|-h|--size 100 --help|--help a.ply;a.ply b.png"
fi
if [ "$mesh" != - ]; then
  cases="$cases
$mesh;quorvellintax-mesh;--help|-h|-o mesh.ply --help|--help --format vrml|--points -h 50 0.3 45 2 2 1 1 0;-o mesh.ply"
fi
if [ "$calibrate" != - ]; then
  cases="$cases
$calibrate;quorvellintax-calibrate;--help|-h|--box 1x1x1 --help|--help --box 0x0;--box 1x1x1
$calibrate;quorvellintax-calibrate;--chessboard 8x5 --help;--chessboard 8x5 --square 0.02"
fi

full_checked=0
[ -w /dev/full ] && full_checked=1
[ "$full_checked" -eq 1 ] || echo "skipped: a full standard output, since /dev/full is not writable here"

rows=0
while IFS=';' read -r tool name lines taken; do
  rows=$((rows + 1))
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

  run "$tool" --version
  grep -qx "$name [0-9][0-9.]*" "$work/out" && [ "$status" -eq 0 ] && [ ! -s "$work/err" ] ||
    fail "$name --version: status $status, '$(head -n 1 "$work/out")', '$(head -n 1 "$work/err")'"

  if [ "$full_checked" -eq 1 ]; then
    for question in "--help:the help text" "--version:the version"; do
      flag=${question%%:*}
      text=${question#*:}
      run_full "$tool" "$flag"
      [ "$status" -eq 1 ] && [ "$(wc -l < "$work/err")" -eq 1 ] &&
        grep -q "^$name: cannot write $text: ." "$work/err" ||
        fail "$name $flag > /dev/full: status $status, '$(cat "$work/err")'"
    done
  fi

  [ "$taken" = - ] && continue
  # An unknown option first and last, a short one ("-" and a letter), and
  # one whose name holds a tab, shown escaped inside the quotes.
  tab=$(printf '\t')
  for at in first last short tab; do
    # shellcheck disable=SC2086
    case $at in
      first) run "$tool" --no-such $taken; shown='"--no-such"' ;;
      last) run "$tool" $taken --no-such; shown='"--no-such"' ;;
      short) run "$tool" $taken -q; shown='"-q"' ;;
      tab) run "$tool" $taken "--no${tab}such"; shown='"--no\tsuch"' ;;
    esac
    what="$name, an unknown option $at"
    [ "$status" -eq 2 ] || fail "$what: status $status"
    head -n 1 "$work/err" | grep -qF "$name: unknown option $shown" ||
      fail "$what: '$(head -n 1 "$work/err")'"
    [ -n "$(ls -A "$work/dir")" ] && fail "$what: wrote $(ls -A "$work/dir")"
  done
done <<CASES
$cases
CASES
[ "$rows" -eq "$(echo "$cases" | wc -l)" ] || fail "only $rows rows of the table were run"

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

# The mesh tool writes no file under a name whose extension says another
# format, unless --format says what to write.
if [ "$mesh" != - ]; then
  run "$mesh" -o m.xyz
  [ "$status" -eq 2 ] && [ -z "$(ls -A "$work/dir")" ] &&
    grep -q '^quorvellintax-mesh: output "m.xyz": the mesh tool writes .ply, .stl or .obj; give --format' "$work/err" ||
    fail "quorvellintax-mesh -o m.xyz: status $status, '$(head -n 1 "$work/err")'"
fi

# An option's value is not a flag: --out -h names the scan's directory.
run "$synth" --frames 1 --size 16x16 --out -h
[ "$status" -eq 0 ] && [ -f "$work/dir/-h/00000000.jpg" ] || fail "--out -h did not write into ./-h"

[ "$failures" -eq 0 ] || exit 1
echo "every tool's help, version and unknown options as expected"
