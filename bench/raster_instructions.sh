#!/usr/bin/env bash
# Instructions per drawing of each shape of bench_raster, ours beside cairo's: runs bench_raster
# --instructions under callgrind, which dumps the count of 20 drawings of each shape by each,
# and prints them per drawing with their ratio (cairo / ours: above 1 means ours does less).
#
# Usage: bench/raster_instructions.sh [PROGRAM]
#   PROGRAM defaults to build/release/bench/bench_raster (cmake --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/release/bench/bench_raster}"
draws=20
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/count" \
  "$program" --instructions >"$out/log" 2>&1 || {
  cat "$out/log" >&2
  exit 1
}
# Each dump names its shape in its trigger line and gives its total; in the order made.
dumps=$(find "$out" -name 'count.*' | wc -l)
for n in $(seq 1 "$dumps"); do
  dump="$out/count.$n"
  awk '/^desc: Trigger: Client Request: / { name = $5 } /^totals:/ { print name, $2 }' "$dump"
done >"$out/totals"
printf '%-18s %12s %12s %8s\n' shape ours cairo ratio
awk -v draws="$draws" '
  { split($1, part, "/"); count[part[1], part[2]] = $2; if (!(part[2] in seen)) { seen[part[2]] = 1; order[++n] = part[2] } }
  END {
    for (i = 1; i <= n; ++i) {
      s = order[i]; o = count["ours", s] / draws; c = count["cairo", s] / draws
      printf "%-18s %12d %12d %8.2f\n", s, o, c, (o > 0 ? c / o : 0)
    }
  }' "$out/totals"
