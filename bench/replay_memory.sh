#!/usr/bin/env bash
# Peak heap of replaydrive over long captures: loops a shared capture's track for each length
# (looped_capture), replays it under valgrind's massif and prints the peak heap (the program's
# own bytes, then with the allocator's overhead) and the lines replayed.
#
# Usage: bench/replay_memory.sh [REPLAYDRIVE] [HOURS...]
#   REPLAYDRIVE defaults to build/release/tools/replaydrive/replaydrive (cmake --preset release),
#   HOURS to 3 10 30 100. The capture looped is the shared haicom-305N.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/release/tools/replaydrive/replaydrive}"
shift || true
hours=("$@")
[ ${#hours[@]} -gt 0 ] || hours=(3 10 30 100)
looper="$(dirname "$program")/../../bench/looped_capture"
testdata="${KELVOR_TESTDATA_DIR:-../shared/testdata}"
[ -d "$testdata" ] || testdata="../../shared/testdata"
source="$testdata/nmea/haicom-305N.log"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for h in "${hours[@]}"; do
  "$looper" "$source" "$h" >"$out/capture.log"
  status=ok
  valgrind --tool=massif --massif-out-file="$out/massif.out" "$program" "$out/capture.log" \
    >"$out/replay.csv" 2>"$out/replay.log" || status="failed: $(grep -v '^==' "$out/replay.log")"
  read -r heap total < <(awk -F= '/^mem_heap_B/ { h = $2; if (h > heap) heap = h }
      /^mem_heap_extra_B/ { if (h + $2 > total) total = h + $2 } END { print heap, total }' \
    "$out/massif.out")
  printf '%5s h  peak heap %8.3f MB  (%8.3f MB with overhead)  %6d lines  %s\n' "$h" \
    "$(echo "$heap / 1000000" | bc -l)" "$(echo "$total / 1000000" | bc -l)" \
    "$(($(wc -l <"$out/replay.csv") - 1))" "$status"
done
