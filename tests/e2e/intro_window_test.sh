#!/usr/bin/env bash
# End-to-end: the real vabrix-intro under Xvfb takes the screen and shows its picture, presents
# frames at Xvfb's 60 Hz over at least 5 s (counted from its frame trace, VABRIX_FRAME_TRACE), and
# ESC sent with xdotool ends it with the exit code of the last message taken (27, the ESC key).
# The checks are functional, and the bounds on time wide, so that they hold on a loaded machine:
# 20 to 70 composed frames a second, at most 70 refreshes a second, each wait up to tens of
# seconds; the exact figures are printed.
# Usage: intro_window_test.sh BUILD_DIR      (exit 77: skipped, the X tools are missing)
set -u
build="${1:?build folder}"
intro="$build/vabrix-intro"
rate="$(cd "$(dirname "$0")" && pwd)/frame_trace_rate.py"
for tool in xvfb-run xdotool import xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
[ -x "$intro" ] || { echo "FAIL: $intro was not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/inner.sh" <<'INNER'
set -u
intro="$1"; work="$2"
VABRIX_FRAME_TRACE="$work/frames.trace" "$intro" -nos > "$work/intro.log" 2>&1 &
pid=$!
wid=""
# The window may be made again when the renderer is chosen: take the visible one.
for _ in $(seq 1 150); do
  sleep 0.2
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
  [ -n "$wid" ] && xwininfo -id "$wid" 2>/dev/null | grep -q 'IsViewable' && break
  wid=""
done
[ -n "$wid" ] || { echo "FAIL: no window titled 'Vabrix Intro'"; kill "$pid"; exit 1; }
# Let the set-up settle, then take the window that is there now.
sleep 1.5
wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2>/dev/null | tail -n 1)
[ -n "$wid" ] || { echo "FAIL: the window went away"; kill "$pid"; exit 1; }
xwininfo -id "$wid" > "$work/window.txt"
# Let it present frames for 6.5 s after the first one (at most 60 s more), to count them.
for _ in $(seq 1 300); do
  span=$(awk '!/^#/ { if (first == "") first = $2; last = $2 } END { print (last - first) / 1000000 }' \
    "$work/frames.trace" 2>/dev/null)
  awk -v s="${span:-0}" 'BEGIN { exit !(s >= 6.5) }' && break
  sleep 0.2
done
import -window root "$work/after.png"
start=$(date +%s%N)
xdotool key --window "$wid" Escape
code=""
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; code=$?; break; fi
  sleep 0.1
done
[ -n "$code" ] || { echo "FAIL: still running 20 s after ESC"; kill -9 "$pid"; exit 1; }
echo "exit=$code after $(( ($(date +%s%N) - start) / 1000000 )) ms"
echo "$code" > "$work/code"
INNER

xvfb-run -a -s "-screen 0 640x480x24" bash "$work/inner.sh" "$intro" "$work" || exit 1
cat "$work/intro.log"
fail=0
code=$(cat "$work/code")
[ "$code" = 27 ] || { echo "FAIL: exit code $code, expected 27"; fail=1; }
grep -q 'Width: 640' "$work/window.txt" && grep -q 'Height: 480' "$work/window.txt" ||
  { echo "FAIL: the window does not cover the 640x480 screen"; cat "$work/window.txt"; fail=1; }
# The intro's picture is on the screen: a good part of it lit, not a black or blank window.
lit=$(/usr/bin/convert "$work/after.png" -colorspace Gray -threshold 6% -format "%[fx:mean]" info: 2>/dev/null)
awk -v lit="${lit:-0}" 'BEGIN { exit !(lit > 0.05) }' ||
  { echo "FAIL: the screenshot shows no picture (lit fraction ${lit:-none})"; fail=1; }
# Paced by the display and the clock: Xvfb's 60 Hz, 60 composed frames a second; the bounds
# hold on a loaded machine (fewer frames), and catch a loop that is not paced (hundreds).
if ! python3 "$rate" "$work/frames.trace" --skip 0.5 --seconds 5 --min 20 --max 70 \
       --refresh-max 70; then
  echo "FAIL: the intro is not paced by the refresh"
  fail=1
fi
[ "$fail" = 0 ] && echo "PASS: the intro filled the screen (lit fraction $lit), kept to the refresh, ESC ended it with code 27"
exit "$fail"
