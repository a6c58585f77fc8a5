#!/usr/bin/env bash
# Renders the same writer-made songs with vabrix-render and two outside tracker players, all to
# mono 16-bit 44100 Hz WAV files, and prints the CPU seconds (user + system) of each render and
# the outside players' times as multiples of this player's. Run by hand on a quiet machine:
#   bench/peers.sh [BUILD_DIR] [REPEATS]
# BUILD_DIR (default build/default) must hold vabrix-render and vabrix-bench-songs; each render
# runs REPEATS times (default 3) and the fastest counts. The outside players: openmpt123 with
# nearest-neighbour fetch (--filter 1) and no dither, xmp with nearest-neighbour fetch.
set -euo pipefail

build_dir=${1:-build/default}
repeats=${2:-3}
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac

render=$build_dir/src/render/vabrix-render
songs_tool=$build_dir/tools/xm_writer/vabrix-bench-songs
for tool in "$render" "$songs_tool"; do
  if [[ ! -x $tool ]]; then
    echo "peers.sh: $tool is missing; build the default preset first" >&2
    exit 1
  fi
done
for peer in openmpt123 xmp; do
  if ! command -v "$peer" > /dev/null; then
    echo "peers.sh: $peer is not installed" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$songs_tool" "$work" > /dev/null
seconds=300  # a little more than the songs' 299.52 seconds; the peers stop at the song's end

# CPU seconds of the fastest of $repeats runs of the command.
cpu_seconds() {
  local best="" t
  for ((r = 0; r < repeats; ++r)); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" > /dev/null 2>&1; } 2>&1 | awk '{printf "%.3f", $1 + $2}')
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

printf '%-14s %10s %12s %8s %10s %8s\n' song vabrix openmpt123 ratio xmp ratio
total_v=0 total_o=0 total_x=0
for song in "$work"/bench_*.xm; do
  name=$(basename "$song" .xm)
  v=$(cpu_seconds "$render" --quiet --song "$song" --seconds "$seconds" --wav "$work/v.wav")
  o=$(cpu_seconds openmpt123 --batch --quiet --samplerate 44100 --channels 1 --no-float \
        --filter 1 --dither 0 --force -o "$work/o.wav" "$song")
  x=$(cpu_seconds xmp -q -m -b 16 -f 44100 -i nearest -o "$work/x.wav" "$song")
  awk -v n="$name" -v v="$v" -v o="$o" -v x="$x" 'BEGIN {
    printf "%-14s %9.3fs %11.3fs %7.1fx %9.3fs %7.1fx\n", n, v, o, o / v, x, x / v }'
  total_v=$(awk -v a="$total_v" -v b="$v" 'BEGIN { print a + b }')
  total_o=$(awk -v a="$total_o" -v b="$o" 'BEGIN { print a + b }')
  total_x=$(awk -v a="$total_x" -v b="$x" 'BEGIN { print a + b }')
done
awk -v v="$total_v" -v o="$total_o" -v x="$total_x" 'BEGIN {
  printf "%-14s %9.3fs %11.3fs %7.1fx %9.3fs %7.1fx\n", "all", v, o, o / v, x, x / v }'
