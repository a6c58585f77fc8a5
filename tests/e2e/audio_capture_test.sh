#!/usr/bin/env bash
# End-to-end: the real vabrix-intro under Xvfb plays its song through SDL's disk audio driver;
# the captured samples equal what vabrix-render writes for the same span of the song.
# Usage: audio_capture_test.sh BUILD_DIR
# Exit 77 (skipped): the X tools or python3 are missing, or the embedded song does not open.
set -u
build="${1:?build folder}"
intro="$build/vabrix-intro"
render="$build/src/render/vabrix-render"
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing"; exit 77; }
done
[ -x "$intro" ] || { echo "FAIL: $intro was not built"; exit 1; }
[ -x "$render" ] || { echo "FAIL: $render was not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=3
if ! "$render" --song --seconds "$seconds" --wav "$work/render.wav" --quiet 2> "$work/render.log"; then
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
for _ in $(seq 1 50); do
  sleep 0.2
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
  [ -n "$wid" ] && break
done
[ -n "$wid" ] || { echo "FAIL: no window titled 'Vabrix Intro'"; kill "$pid"; exit 1; }
# The disk driver writes at the pace of real time: wait until the capture holds the span
# (the device writes silence from its opening until playback starts, so allow for that).
need=$(( seconds * 88200 ))
for _ in $(seq 1 100); do
  size=$(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0)
  [ "$size" -ge $(( need + 88200 )) ] && break
  sleep 0.2
done
wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
xdotool key --window "$wid" Escape
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running 5 s after ESC"; kill -9 "$pid"; exit 1; fi
INNER

xvfb-run -a -s "-screen 0 640x480x24" bash "$work/inner.sh" "$intro" "$work" "$seconds" || exit 1
[ -s "$work/capture.raw" ] || { echo "FAIL: nothing captured"; cat "$work/intro.log"; exit 1; }

python3 - "$work/render.wav" "$work/capture.raw" "$seconds" <<'PY'
import struct, sys
wav, raw, seconds = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
ref = wav[44:]
frames = len(ref) // 2
if frames != seconds * 44100:
    sys.exit(f"FAIL: the render holds {frames} frames, expected {seconds * 44100}")
ref_s = struct.unpack(f'<{frames}h', ref)
cap_s = struct.unpack(f'<{len(raw) // 2}h', raw[:len(raw) // 2 * 2])
# The device plays silence from its opening until playback starts: align on the first sound.
first_ref = next((i for i, v in enumerate(ref_s) if v != 0), None)
first_cap = next((i for i, v in enumerate(cap_s) if v != 0), None)
if first_ref is None:
    sys.exit("FAIL: the render is silent")
if first_cap is None:
    sys.exit(f"FAIL: the capture ({len(cap_s)} frames) is silent")
lead = first_cap - first_ref
if lead < 0:
    sys.exit(f"FAIL: the capture starts sounding {-lead} frames before the render")
span = cap_s[lead:lead + frames]
if len(span) < frames:
    sys.exit(f"FAIL: the capture holds {len(span)} frames of the song, expected {frames}")
diff = next((i for i in range(frames) if span[i] != ref_s[i]), None)
if diff is not None:
    sys.exit(f"FAIL: frame {diff} differs: captured {span[diff]}, rendered {ref_s[diff]}")
print(f"PASS: {frames} captured frames equal the render (after {lead} frames of device silence)")
PY
