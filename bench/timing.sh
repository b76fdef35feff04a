# Sourced by the speed modes of bench/mesh.sh and bench/calibrate.sh: the
# times of interleaved runs, one line "KEY SET TOOL SECONDS" each, in the
# file $times, and their medians.

# record_time KEY SET TOOL BEGAN: the time since BEGAN (date +%s.%N) as one
# line of $times.
record_time() {
  local ended
  ended=$(date +%s.%N)
  echo "$1 $2 $3 $(awk -v a="$4" -v b="$ended" 'BEGIN { printf "%.4f", b - a }')" >> "$times"
}

# median_of KEY SET TOOL: the median of the recorded times of that run.
median_of() {
  awk -v k="$1" -v s="$2" -v t="$3" '$1 == k && $2 == s && $3 == t { print $4 }' "$times" |
    sort -n | awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'
}

# cpus_of SET: how many CPUs a taskset list "0" or "0-3" names.
cpus_of() {
  awk -v s="$1" 'BEGIN { n = split(s, r, "-"); print n == 1 ? 1 : r[2] - r[1] + 1 }'
}
