#!/usr/bin/env bash
# End-to-end: the real vabrix-intro composes 60 frames for each second of wall time whatever the
# display's refresh rate. It runs on Xorg with its dummy video driver at 60, 120 and 144 Hz
# (640x480 modes, which SDL reports at their rate) for about 9 s each, with its frame trace
# (VABRIX_FRAME_TRACE): the `shown` column gives the composed frames a viewer sees per second,
# the lines the presented refreshes. Exact figures are printed for the notes; the checks are wide
# enough for a loaded two-core machine: 40 to 80 composed frames a second at every rate, and at
# 120 Hz no composed frame on screen for more than 3 refreshes on average (2 when the machine
# keeps up), and SIGTERM ending the intro through its orderly shutdown (status 96, the close
# command's).
# Usage: refresh_rate_test.sh BUILD_DIR   (exit 77: skipped, Xorg's dummy driver is missing)
set -u
build="${1:?build folder}"
intro="$build/vabrix-intro"
for tool in Xorg python3; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
driver=$(find /usr/lib/xorg/modules/drivers /usr/lib/*/xorg/modules/drivers -name dummy_drv.so 2>/dev/null | head -n 1)
[ -n "$driver" ] || { echo "skip: Xorg's dummy video driver is missing (xserver-xorg-video-dummy)"; exit 77; }
[ -x "$intro" ] || { echo "FAIL: $intro was not built"; exit 1; }
work=$(mktemp -d)
xorg=""
cleanup() {
  [ -n "$xorg" ] && kill "$xorg" 2>/dev/null && wait "$xorg" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 71 99); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "skip: no free X display number"; exit 77; }

# The dummy driver's screen at one refresh rate: VGA's 640x480 timing (800 x 525 dots a frame)
# with the dot clock that gives the rate.
write_config() {
  local hz=$1 clock
  clock=$(python3 -c "print(f'{800 * 525 * $hz / 1e6:.3f}')")
  cat > "$work/xorg_$hz.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-1000.0
  Modeline "640x480_$hz" $clock 640 656 752 800 480 490 492 525 -HSync -VSync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "640x480_$hz"
    Virtual 640 480
  EndSubSection
EndSection
CONF
}

# The figures of one trace: refreshes and composed frames per second after the first second,
# refreshes per composed frame shown; then the checks.
measure() {
  python3 - "$1" "$2" <<'PY'
import collections
import sys

trace, hz = sys.argv[1], int(sys.argv[2])
with open(trace, encoding="ascii") as lines:
    header = lines.readline().split()
    if header != ["#", "refresh", "time_us", "slept_us", "driver_us", "shown"]:
        print(f"FAIL: {hz} Hz: the trace's header is {' '.join(header)!r}")
        sys.exit(1)
    rows = [list(map(int, line.split())) for line in lines if line.strip()]
if len(rows) < 2:
    print(f"FAIL: {hz} Hz: {len(rows)} refresh(es) in the trace")
    sys.exit(1)
start = rows[0][1] + 1_000_000
rows = [r for r in rows if r[1] >= start]
span = (rows[-1][1] - rows[0][1]) / 1e6 if len(rows) > 1 else 0
if span < 5:
    print(f"FAIL: {hz} Hz: the trace spans {span:.1f} s after the first second, less than 5 s")
    sys.exit(1)
refreshes = (len(rows) - 1) / span
composed = (rows[-1][4] - rows[0][4]) / span
runs = []
length = 0
for previous, row in zip(rows, rows[1:]):
    length += 1
    if row[4] != previous[4]:
        runs.append(length)
        length = 0
stays = sum(runs) / len(runs) if runs else float("inf")
spread = dict(sorted(collections.Counter(runs).items()))
slept = sum(r[2] for r in rows) / len(rows) / 1000
driver = sum(r[3] for r in rows) / len(rows) / 1000
print(f"{hz} Hz: {composed:.2f} composed frames/s, {refreshes:.2f} refreshes/s over {span:.1f} s; "
      f"refreshes per frame shown: mean {stays:.2f}, counts {spread}; "
      f"mean sleep {slept:.2f} ms, mean present {driver:.2f} ms")
failed = False
if not 40 <= composed <= 80:
    print(f"FAIL: {hz} Hz: {composed:.2f} composed frames a second, outside 40 to 80")
    failed = True
if hz == 120 and stays > 3:
    print(f"FAIL: 120 Hz: a composed frame stays {stays:.2f} refreshes on average, more than 3")
    failed = True
sys.exit(1 if failed else 0)
PY
}

fail=0
for hz in 60 120 144; do
  write_config "$hz"
  Xorg ":$display" -config "$work/xorg_$hz.conf" -noreset -nolisten tcp \
    -logfile "$work/xorg_$hz.log" > "$work/xorg_$hz.out" 2>&1 &
  xorg=$!
  for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xorg" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -S "/tmp/.X11-unix/X$display" ]; then
    echo "skip: Xorg with the dummy driver did not start (it may need root); its log:"
    tail -n 5 "$work/xorg_$hz.log" "$work/xorg_$hz.out" 2>/dev/null
    exit 77
  fi
  DISPLAY=":$display" SDL_AUDIODRIVER=dummy VABRIX_FRAME_TRACE="$work/frames_$hz.trace" \
    timeout --preserve-status -k 5 -s TERM 9 "$intro" -nos > "$work/intro_$hz.log" 2>&1
  code=$?
  cat "$work/intro_$hz.log"
  [ "$code" = 96 ] || { echo "FAIL: $hz Hz: the intro ended with status $code, expected 96"; fail=1; }
  measure "$work/frames_$hz.trace" "$hz" || fail=1
  kill "$xorg" 2>/dev/null
  wait "$xorg" 2>/dev/null
  xorg=""
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] || break; sleep 0.1; done
done
[ "$fail" = 0 ] && echo "PASS: 60 composed frames a second (within the load's bounds) at 60, 120 and 144 Hz"
exit "$fail"
