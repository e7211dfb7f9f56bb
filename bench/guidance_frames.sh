#!/usr/bin/env bash
# Instructions per guidance frame: runs the guidance frame program under callgrind for each of its
# four figures at 240 x 320 and at 480 x 640, with instrumentation switched on only around the
# frames, and prints the instructions per frame.
#
# Usage: bench/guidance_frames.sh [PROGRAM] [FRAMES]
#   PROGRAM defaults to build/release/bench/guidance_frames (cmake --preset release), FRAMES to 40.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/release/bench/guidance_frames}"
frames="${2:-40}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for size in 240x320 480x640; do
  for figure in map arrow map3d repaint; do
    run="$out/$figure-$size"
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$run.out" \
      "$program" "$figure" "$frames" "$size" >"$run.txt" 2>"$run.log" || {
      cat "$run.log" >&2
      exit 1
    }
    total="$(awk '/^totals:/ { print $2 }' "$run.out")"
    printf '%-8s %-8s %10d instructions per frame  (%s)\n' "$figure" "$size" \
      "$((total / frames))" "$(cat "$run.txt")"
  done
done
