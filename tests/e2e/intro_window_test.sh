#!/usr/bin/env bash
# End-to-end: the real vabrix-intro under Xvfb takes the screen, and ESC sent with xdotool ends
# it within a few seconds with the exit code of the last message taken (27, the ESC key).
# Usage: intro_window_test.sh BUILD_DIR      (exit 77: skipped, the X tools are missing)
set -u
build="${1:?build folder}"
intro="$build/vabrix-intro"
for tool in xvfb-run xdotool import xwininfo; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
[ -x "$intro" ] || { echo "FAIL: $intro was not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/inner.sh" <<'INNER'
set -u
intro="$1"; work="$2"
"$intro" -nos > "$work/intro.log" 2>&1 &
pid=$!
wid=""
# The window may be made again when the renderer is chosen: take the visible one.
for _ in $(seq 1 50); do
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
import -window root "$work/after.png"
start=$(date +%s%N)
xdotool key --window "$wid" Escape
code=""
for _ in $(seq 1 50); do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; code=$?; break; fi
  sleep 0.1
done
[ -n "$code" ] || { echo "FAIL: still running 5 s after ESC"; kill -9 "$pid"; exit 1; }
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
[ -s "$work/after.png" ] || { echo "FAIL: no screenshot"; fail=1; }
[ "$fail" = 0 ] && echo "PASS: window shown full screen, ESC ended it with code 27"
exit "$fail"
