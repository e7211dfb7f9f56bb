#!/usr/bin/env bash
# Instructions per guidance frame: runs the guidance frame program under callgrind for each of its
# four figures, with instrumentation switched on only around the frames, and prints the
# instructions per frame.
#
# Usage: bench/guidance_frames.sh [PROGRAM] [FRAMES]
#   PROGRAM defaults to build/release/bench/guidance_frames (cmake --preset release), FRAMES to 40.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/release/bench/guidance_frames}"
frames="${2:-40}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for figure in map arrow map3d repaint; do
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$figure.out" \
    "$program" "$figure" "$frames" >"$out/$figure.txt" 2>"$out/$figure.log" || {
    cat "$out/$figure.log" >&2
    exit 1
  }
  total="$(awk '/^totals:/ { print $2 }' "$out/$figure.out")"
  printf '%-8s %10d instructions per frame  (%s)\n' "$figure" "$((total / frames))" \
    "$(cat "$out/$figure.txt")"
done
