#!/usr/bin/env bash
# End-to-end: the real vabrix-intro under Xvfb plays its song through SDL's disk audio driver;
# the capture is what vabrix-render writes for the song, sample for sample. The disk driver
# writes at the pace of real time, so on a loaded machine the capture can lose or repeat part
# of the sound: it is followed through the render in stretches (tests/e2e/sound_compare.py),
# each sample-exact, and a dropout between two is skipped and counted; at least 2 of the 3
# seconds captured must be the song. The figures are printed.
# Usage: audio_capture_test.sh BUILD_DIR
# Exit 77 (skipped): the X tools or python3 are missing, or the embedded song does not open.
set -u
build="${1:?build folder}"
intro="$build/vabrix-intro"
render="$build/src/render/vabrix-render"
compare="$(cd "$(dirname "$0")" && pwd)/sound_compare.py"
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing"; exit 77; }
done
[ -x "$intro" ] || { echo "FAIL: $intro was not built"; exit 1; }
[ -x "$render" ] || { echo "FAIL: $render was not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The capture holds 3 s of the song; the render is longer, as a stalled capture goes on later.
seconds=3
if ! "$render" --song --seconds 10 --wav "$work/render.wav" --quiet 2> "$work/render.log"; then
  if grep -q 'the embedded song:' "$work/render.log"; then
    echo "skip: the embedded song does not open: $(cat "$work/render.log")"
    exit 77
  fi
  echo "FAIL: vabrix-render failed"; cat "$work/render.log"; exit 1
fi

cat > "$work/inner.sh" <<'INNER'
set -u
intro="$1"; work="$2"; seconds="$3"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$intro" > "$work/intro.log" 2>&1 &
pid=$!
wid=""
# Bounds on each wait are wide: the machine may be loaded.
for _ in $(seq 1 150); do
  sleep 0.2
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
  [ -n "$wid" ] && break
done
[ -n "$wid" ] || { echo "FAIL: no window titled 'Vabrix Intro'"; kill "$pid"; exit 1; }
# The disk driver writes at the pace of real time: wait until the capture holds the span
# (the device writes silence from its opening until playback starts, so allow for that).
need=$(( seconds * 88200 ))
for _ in $(seq 1 300); do
  size=$(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0)
  [ "$size" -ge $(( need + 88200 )) ] && break
  sleep 0.2
done
wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
xdotool key --window "$wid" Escape
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running 20 s after ESC"; kill -9 "$pid"; exit 1; fi
INNER

xvfb-run -a -s "-screen 0 640x480x24" bash "$work/inner.sh" "$intro" "$work" "$seconds" || exit 1
[ -s "$work/capture.raw" ] || { echo "FAIL: nothing captured"; cat "$work/intro.log"; exit 1; }

# The capture (mono, as the intro opens the device) from its first sound on, against the render.
if python3 "$compare" "$work/capture.raw" "$work/render.wav" --channels 1 --exact \
     --min-seconds 2 > "$work/compare.txt"; then
  sed 's/^/    /' "$work/compare.txt"
  echo "PASS: $(tail -n 1 "$work/compare.txt")"
else
  sed 's/^/    /' "$work/compare.txt"
  echo "FAIL: $(tail -n 1 "$work/compare.txt")"
  exit 1
fi
