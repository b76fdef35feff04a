# Sourced by the stages that time their parts (scripts/test-arm.sh,
# scripts/test-packages.sh) after scripts/setup.sh, with stage_name set to
# what their messages begin with: phase_done LABEL notes the time since the
# last phase, fail MESSAGE stops the stage with its name in front, and
# print_timings TITLE shows the phases and the whole.

start=$SECONDS
phase_start=$SECONDS
timings=()
phase_done() {
  timings+=("$(printf '%-34s %4d s' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
fail() {
  echo "$stage_name: $*" >&2
  exit 1
}
print_timings() {
  echo "== $1 timings" >&2
  printf '%s\n' "${timings[@]}" >&2
  printf '%-34s %4d s\n' "$1 in all" $((SECONDS - start)) >&2
}
