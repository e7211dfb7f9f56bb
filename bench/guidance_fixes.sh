#!/usr/bin/env bash
# Instructions per guidance fix: runs BM_GuidanceWorstFix under callgrind, one drive per route
# and stretch, and prints the instructions of the route's first fix, of the first fix after the
# turn and of an ordinary fix (the mean of all the others).
#
# Usage: bench/guidance_fixes.sh [PROGRAM] [FILTER]
#   PROGRAM defaults to build/release/bench/bench_guidance (cmake --preset release), FILTER to
#   every case of BM_GuidanceWorstFix.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/release/bench/bench_guidance}"
filter="${2:-BM_GuidanceWorstFix}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/fix.%p" \
  "$program" --benchmark_filter="$filter" >"$out/run.txt" 2>"$out/run.log" || {
  cat "$out/run.log" >&2
  exit 1
}
printf '%-8s %12s %12s %12s\n' "route/stretch" "route-first" "turn-first" "other (mean)"
# Each dump names its case and what it holds ("500/50 turn-first", "500/50 other", and at the
# end of a drive "500/50 other N" with the drive's N fixes).
for file in "$out"/fix.*; do
  awk '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); what = $0 }
       /^totals:/ && what != "" { print what "\t" $2 }' "$file"
done | awk -F'\t' '
  { split($1, part, " "); name = part[1]; kind = part[2]
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if (kind == "other") { other[name] += $2; if (part[3] != "") fixes[name] = part[3] }
    else value[name, kind] = $2 }
  END { for (i = 1; i <= n; ++i) { name = order[i]; apart = ((name, "turn-first") in value) ? 2 : 1
          printf "%-13s %12d %12d %12d\n", name, value[name, "route-first"],
                 value[name, "turn-first"], other[name] / (fixes[name] - apart) } }'
