#!/usr/bin/env bash
# vabrix-play end to end: in a pseudo-terminal (python's pty) with SDL's disk audio driver; see
# play_terminal.py for what is checked.
# Usage: play_terminal_test.sh BUILD_DIR
# Exit 77 (skipped): python3 or a program it needs is missing.
set -u
build=${1:?build folder}
play=$build/src/play/vabrix-play
render=$build/src/render/vabrix-render
bench=$build/tools/xm_writer/vabrix-bench-songs
seeds=$build/tools/xm_writer/vabrix-xm-seeds
command -v python3 >/dev/null || { echo "skip: python3 is missing"; exit 77; }
for program in "$play" "$render" "$bench" "$seeds"; do
  [ -x "$program" ] || { echo "skip: $program was not built"; exit 77; }
done
songs=$(mktemp -d)
trap 'rm -rf "$songs"' EXIT
"$bench" "$songs" >/dev/null && "$seeds" "$songs" >/dev/null || { echo "FAIL: songs not written"; exit 1; }
echo "not a song" >"$songs/refused.xm"
# Cut inside the instruments: the song plays with warnings.
head -c 8000 "$songs/feature.xm" >"$songs/damaged.xm"
exec python3 "$(dirname "$0")/play_terminal.py" "$build" "$songs"
