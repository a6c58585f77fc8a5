#!/usr/bin/env bash
# Replays a fuzz target's seed corpus (the XM writer's example and crafted songs, each also cut
# at a few lengths) and every file of fuzz/regressions/ through the target's entry.
# Usage: replay_test.sh REPLAY_PROGRAM SEEDS_PROGRAM REGRESSIONS_FOLDER
set -euo pipefail
replay=${1:?replay program}
seeds=${2:?seed writer}
regressions=${3:?regressions folder}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$seeds" "$tmp" >/dev/null
"$seeds" --crafted "$tmp" >/dev/null
for song in "$tmp"/*.xm; do
  size=$(stat -c %s "$song")
  for percent in 99 90 50 10; do head -c $((size * percent / 100)) "$song" >"$song.$percent"; done
done
"$replay" "$tmp" "$regressions"
