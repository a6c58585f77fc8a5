#!/usr/bin/env bash
# The real-time figures of the SDL intro, measured as the end-to-end tests measure them but held
# to the tight expectations of a quiet machine: the intro runs under Xvfb (60 Hz) for SECONDS with
# its frame trace and SDL's disk audio driver capturing the sound, then ESC ends it. Prints the
# presented refreshes and composed frames per second (55 to 65 expected, no whole second above),
# and how the capture follows the render of the song (one sample-exact stretch, no dropout
# expected). Run by hand on a quiet machine; exits 1 when a figure misses its expectation:
#   bench/realtime_figures.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR (default build/default) must hold vabrix-intro and vabrix-render; SECONDS default 10.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
seconds=${2:-10}
intro=$build/vabrix-intro
render=$build/src/render/vabrix-render
for tool in "$intro" "$render"; do
  [ -x "$tool" ] ||
    { echo "realtime_figures.sh: $tool is missing; build the default preset first" >&2; exit 1; }
done
for tool in xvfb-run xdotool python3; do
  command -v "$tool" > /dev/null || { echo "realtime_figures.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$render" --song --seconds $((seconds + 10)) --wav "$work/render.wav" --quiet > /dev/null 2>&1

cat > "$work/inner.sh" <<'INNER'
set -u
intro="$1"; work="$2"; seconds="$3"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" VABRIX_FRAME_TRACE="$work/frames.trace" \
  "$intro" > "$work/intro.log" 2>&1 &
pid=$!
wid=""
for _ in $(seq 1 150); do
  sleep 0.2
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
  [ -n "$wid" ] && break
done
[ -n "$wid" ] || { echo "no window titled 'Vabrix Intro'"; kill "$pid"; exit 1; }
sleep "$seconds"
# The window may have been made again when the renderer was chosen: take the one there now.
wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
xdotool key --window "$wid" Escape
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
kill -9 "$pid"; echo "still running 20 s after ESC"; exit 1
INNER
xvfb-run -a -s "-screen 0 640x480x24" bash "$work/inner.sh" "$intro" "$work" "$seconds"

status=0
echo "--- frames (Xvfb, 60 Hz)"
python3 "$root/tests/e2e/frame_trace_rate.py" "$work/frames.trace" --skip 1 \
  --seconds $((seconds - 3)) --min 55 --max 65 --refresh-max 65 || status=1
echo "--- sound (SDL disk driver)"
python3 "$root/tests/e2e/sound_compare.py" "$work/capture.raw" "$work/render.wav" --channels 1 \
  --exact --min-seconds $((seconds - 2)) > "$work/compare.txt" || status=1
cat "$work/compare.txt"
grep -qx 'dropouts 0' "$work/compare.txt" || status=1
[ $status = 0 ] && echo "all figures as expected on a quiet machine" ||
  echo "some figures miss the quiet machine's expectations (is the machine loaded?)"
exit $status
