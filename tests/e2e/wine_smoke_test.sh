#!/usr/bin/env bash
# vabrix-intro.exe under Wine, headless: runs the 32-bit program, as the win32 preset built it,
# in a fresh Wine prefix inside Xvfb, three times:
#   1. a 320x240 Wine virtual desktop, with PulseAudio capturing the sound: the mode 320x240x32
#      is set, the screen shows the intro, the capture is the song, the frames are paced by
#      Wine's 60 Hz; ESC ends the program through the shutdown;
#   2. the same with -nos: no sound device is opened and nothing is heard;
#   3. a plain 640x480 X screen with -nok: 320x240 is refused, 640x480x32 is chosen, the frame is
#      doubled, the frames are paced; ESC is ignored and Alt-F4 ends the program through the
#      shutdown.
# The checks are functional and hold on a loaded machine. Frames are counted from the program's
# frame trace (VABRIX_FRAME_TRACE): 20 to 70 composed frames and at most 70 refreshes a second.
# The capture is followed through a render of the song in stretches; a dropout of the capture is
# skipped and counted, and at least 2 s of it must be the song (tests/e2e/sound_compare.py).
# The exact figures are printed. The program reports each DirectDraw/DirectSound result through
# OutputDebugStringA, which Wine's debugstr channel writes to the run's log; the checks read it.
#   tests/e2e/wine_smoke_test.sh [DEFAULT_BUILD_DIR]     (exit 77: cannot run on this machine)
# The program is $VABRIX_WIN32_EXE (the test suite passes where the win32 preset builds it;
# default build/win32/vabrix-intro.exe). Nothing is installed or built here: scripts/test.sh does
# that first; without Wine and its tools or the program the test skips.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
default_build=${1:-$root/build/default}
case "${1:-}" in -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

if [ "$(uname -m)" != x86_64 ] || [ "$(uname -s)" != Linux ]; then
  echo "SKIP: the 32-bit Windows build runs under Wine on x86-64 Linux only"
  exit 77
fi

# What the test needs: Wine, PulseAudio, Xvfb, xdotool, ImageMagick (scripts/setup.sh --windows).
for tool in wine wineboot wineserver pulseaudio Xvfb xdotool import compare python3 /usr/bin/convert; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh --windows installs it)"
    exit 77
  fi
done
exe=${VABRIX_WIN32_EXE:-$root/build/win32/vabrix-intro.exe}
if [ ! -f "$exe" ]; then
  echo "SKIP: $exe is missing (cmake --preset win32 && cmake --build --preset win32)"
  exit 77
fi
render=$default_build/src/render/vabrix-render
magick=/usr/bin/convert

work=$(mktemp -d "${TMPDIR:-/tmp}/vabrix-wine.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
failures=0

# Windows hands the program its path in double quotes, which the option scan expects; Wine quotes
# a path only when it holds a blank, so the program runs from a folder whose name has one.
mkdir -p "$work/Vabrix Intro"
cp "$exe" "$work/Vabrix Intro/vabrix-intro.exe"
exe="$work/Vabrix Intro/vabrix-intro.exe"

cleanup() {
  timeout 20 wineserver -k > /dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  if [ "${VABRIX_KEEP_WINE_RUN:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
note() { echo "note: $*"; }

# An Xvfb screen of the given geometry; its display number in $display.
start_xvfb() {
  local geometry=$1 fdfile=$work/xvfb.$RANDOM
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -wr 3> "$fdfile" > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  [ -s "$fdfile" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  display=:$(head -1 "$fdfile")
}

# PulseAudio with a pipe sink whose samples (s16le, stereo, 44100) go to $pulse_dir/capture.raw.
start_pulse() {
  pulse_dir=$work/pulse.$1
  mkdir -p "$pulse_dir"
  mkfifo "$pulse_dir/fifo"
  cat > "$pulse_dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$pulse_dir/socket auth-anonymous=1
load-module module-pipe-sink sink_name=capture file=$pulse_dir/fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
set-default-sink capture
PA
  cat "$pulse_dir/fifo" > "$pulse_dir/capture.raw" &
  pids+=($!)
  HOME=$pulse_dir XDG_RUNTIME_DIR=$pulse_dir PULSE_RUNTIME_PATH=$pulse_dir \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F "$pulse_dir/default.pa" \
    > "$pulse_dir/pulse.log" 2>&1 &
  pids+=($!)
  pulse_pid=$!
  for _ in $(seq 100); do [ -S "$pulse_dir/socket" ] && break; sleep 0.1; done
  [ -S "$pulse_dir/socket" ] || { echo "FAIL: PulseAudio did not start"; cat "$pulse_dir/pulse.log"; exit 1; }
}

stop_pid() { kill "$1" 2> /dev/null || true; wait "$1" 2> /dev/null || true; }

# run_intro NAME SECONDS DESKTOP(yes/no) [ARGS...]: starts the program, waits until it presents
# frames, lets it run SECONDS, takes $work/NAME.png, sends $quit_key (ESC unless set) and waits
# for the end. With $ignored_key set, that key is sent first, two seconds in, and the program must
# still be running at the end. The frame trace goes to $work/NAME.frames.
# Sets $trace (the program's results), $exit_code and $ignored (yes when the key was ignored).
run_intro() {
  local name=$1 seconds=$2 desktop=$3
  shift 3
  local log=$work/$name.log
  local command=(wine "$exe" "$@")
  [ "$desktop" = yes ] && command=(wine explorer /desktop=vabrix,320x240 "$exe" "$@")
  # The program opens the trace by its Windows name; Wine's Z: drive is the Unix root.
  local frames_path="Z:${work//\//\\}\\$name.frames"
  DISPLAY=$display WINEDEBUG=-all,+debugstr VABRIX_FRAME_TRACE="$frames_path" \
    timeout -k 10 240 "${command[@]}" > "$work/$name.out" 2> "$log" &
  local wine_pid=$!
  local waited=0
  until grep -q 'vabrix: Lock pitch' "$log" 2> /dev/null; do
    sleep 0.5
    waited=$((waited + 1))
    if [ $waited -gt 120 ] || ! kill -0 $wine_pid 2> /dev/null; then break; fi
  done
  ignored=no
  if [ -n "${ignored_key:-}" ]; then
    sleep 2
    DISPLAY=$display xdotool key "$ignored_key" 2> /dev/null || true
    sleep "$((seconds - 2))"
    kill -0 $wine_pid 2> /dev/null && ignored=yes
  else
    sleep "$seconds"
  fi
  DISPLAY=$display import -window root "$work/$name.png" 2> /dev/null || true
  exit_code=timeout
  for _ in 1 2 3; do
    DISPLAY=$display xdotool key "${quit_key:-Escape}" 2> /dev/null || true
    for _ in $(seq 20); do kill -0 $wine_pid 2> /dev/null || break; sleep 0.5; done
    kill -0 $wine_pid 2> /dev/null || break
  done
  if kill -0 $wine_pid 2> /dev/null; then
    kill $wine_pid 2> /dev/null || true
  fi
  set +e
  wait $wine_pid
  exit_code=$?
  set -e
  timeout 20 wineserver -k > /dev/null 2>&1 || true
  trace=$(grep -o '"vabrix: [^"]*' "$log" | sed 's/^"vabrix: //; s/\\n$//' || true)
  echo "--- $name: DirectDraw and DirectSound results"
  echo "$trace" | sed 's/^/    /'
}

has() { echo "$trace" | grep -qxF "$1"; }

# Fraction of the picture's pixels that are not black (any channel above 3%).
lit_fraction() { "$magick" "$1" -channel RGB -threshold 3% -separate -evaluate-sequence max -format '%[fx:mean]' info:; }

# The reference frames of the renderer, when it can make them: the highest lit fraction seen.
reference_lit=none
mkdir -p "$work/frames"
if [ -x "$render" ] && "$render" --frames 1 --from 300 --png "$work/frames" --quiet > /dev/null 2>&1; then
  reference_lit=0
  for from in 60 180 300 420 540; do
    "$render" --frames 1 --from $from --png "$work/frames/$from" --quiet > /dev/null 2>&1 || continue
    for png in "$work/frames/$from"/*.png; do
      lit=$(lit_fraction "$png")
      reference_lit=$(awk -v a="$reference_lit" -v b="$lit" 'BEGIN { print (b > a) ? b : a }')
    done
  done
fi

check_exit() {
  local name=$1 expected_fills=$2 key=${3:-ESC}
  # The shutdown blacks the screen out with a second colour fill before the process ends.
  if [ "$exit_code" = 124 ] || [ "$exit_code" = 137 ] || [ "$exit_code" = 143 ] ||
     [ "$exit_code" = timeout ]; then
    fail "$name: the program did not end after $key"
  elif [ "$(echo "$trace" | grep -c '^Blt colour fill -> 0x00000000$')" -lt "$expected_fills" ]; then
    fail "$name: no orderly shutdown (the final colour fill is missing)"
  else
    pass "$name: $key ended the program through the shutdown (exit code $exit_code)"
  fi
}

# Paced by the refresh (Wine's displays report 60 Hz) and the clock (60 composed frames a
# second): bounds that hold on a loaded machine and catch an unpaced loop (hundreds a second).
check_rate() {
  local name=$1 figures
  if figures=$(python3 "$root/tests/e2e/frame_trace_rate.py" "$work/$name.frames" --skip 0.5 \
                 --seconds 5 --min 20 --max 70 --refresh-max 70 2>&1); then
    pass "$name: paced by the refresh ($(echo "$figures" | paste -sd '|' | sed 's/|/; /g'))"
  else
    fail "$name: not paced by the refresh: $(echo "$figures" | paste -sd '|' | sed 's/|/; /g')"
  fi
}

check_picture() {
  local name=$1 png=$work/$1.png width=$2 height=$3
  [ -f "$png" ] || { fail "$name: no screenshot"; return; }
  local size lit
  size=$("$magick" "$png" -format '%wx%h' info:)
  [ "$size" = "${width}x${height}" ] || fail "$name: the screen is $size, expected ${width}x${height}"
  lit=$(lit_fraction "$png")
  if [ "$reference_lit" = none ] || awk -v r="$reference_lit" 'BEGIN { exit !(r < 0.01) }'; then
    # The intro's layers are still stand-ins that draw nothing: the frame is black. The
    # exclusive surface must then cover the whole screen (the desktop and the white
    # background of the screen are not black).
    note "$name: the renderer's frames are black (stand-in layers): the screen must be black"
    if awk -v l="$lit" 'BEGIN { exit !(l < 0.001) }'; then
      pass "$name: the full-screen surface covers the screen ($lit lit)"
    else
      fail "$name: the screen is not the intro's black frame ($lit of it lit)"
    fi
  elif awk -v l="$lit" -v r="$reference_lit" 'BEGIN { exit !(l >= 0.02 && l >= r / 4) }'; then
    pass "$name: the screen shows the intro ($lit lit; the renderer's frames up to $reference_lit)"
  else
    fail "$name: the screen does not show the intro ($lit lit; the renderer's frames up to $reference_lit)"
  fi
}

"$magick" -version > /dev/null
echo "wine $(wine --version 2> /dev/null); exe $exe"
timeout -k 10 180 wineboot -u > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot"; }
timeout 20 wineserver -k > /dev/null 2>&1 || true

# 1. A 320x240 virtual desktop with sound.
seconds=7
start_xvfb 320x240x24
start_pulse desktop
export PULSE_SERVER=unix:$pulse_dir/socket PULSE_LATENCY_MSEC=300
run_intro desktop $seconds yes
stop_pid "$pulse_pid"
sleep 0.5
unset PULSE_SERVER PULSE_LATENCY_MSEC
stop_pid "$xvfb_pid"
cp "$pulse_dir/capture.raw" "$work/desktop.raw"

if has "SetDisplayMode 320x240x32 -> 0x00000000" && has "SetCooperativeLevel 0x51 -> 0x00000000" &&
   has "CreateSurface primary -> 0x00000000" && has "Lock pitch 1280 -> 0x00000000"; then
  pass "desktop: exclusive full screen at 320x240x32, the primary surface locked with pitch 1280"
else
  fail "desktop: the display was not set up at 320x240x32"
fi
check_picture desktop 320 240
check_exit desktop 2
check_rate desktop

reference_song=no
if [ -x "$render" ] && "$render" --song --seconds 20 --wav "$work/song.wav" --quiet > /dev/null 2>&1; then
  peak=$(python3 - "$root/tools/wav_compare" "$work/song.wav" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import wav_compare
print(wav_compare.peak(wav_compare.read_wav(sys.argv[2])))
PY
)
  [ "$peak" -gt 64 ] && reference_song=yes
fi
if [ $reference_song = yes ]; then
  if has "DirectSoundCreate -> 0x00000000" && has "Play looping -> 0x00000000"; then
    pass "desktop: DirectSound stream set up and playing"
  else
    fail "desktop: the DirectSound stream was not set up"
  fi
  # The capture holds 7 s of the song at most; a dropout is skipped and counted.
  if python3 "$root/tests/e2e/sound_compare.py" "$work/desktop.raw" "$work/song.wav" \
       --min-seconds 2 --ratio 0.5 2 > "$work/compare.txt"; then
    sed '$d; s/^/    /' "$work/compare.txt"
    pass "desktop: $(tail -n 1 "$work/compare.txt")"
  else
    sed '$d; s/^/    /' "$work/compare.txt"
    fail "desktop: $(tail -n 1 "$work/compare.txt")"
  fi
else
  note "desktop: the renderer makes no song yet (stand-in player): the sound is not compared"
fi

# 2. The same with -nos: no sound device, nothing heard.
start_xvfb 320x240x24
start_pulse nosound
export PULSE_SERVER=unix:$pulse_dir/socket PULSE_LATENCY_MSEC=300
run_intro nosound 3 yes -nos
stop_pid "$pulse_pid"
sleep 0.5
unset PULSE_SERVER PULSE_LATENCY_MSEC
stop_pid "$xvfb_pid"
level=$(python3 "$root/tests/e2e/sound_compare.py" --level "$pulse_dir/capture.raw")
peak=$(echo "$level" | awk '$1 == "peak" { print $2 }')
if echo "$trace" | grep -q '^DirectSoundCreate'; then
  fail "nosound: -nos opened the sound device"
elif [ "${peak:-1}" -gt 16 ]; then
  fail "nosound: -nos still made sound (peak $peak)"
elif ! has "Lock pitch 1280 -> 0x00000000"; then
  fail "nosound: no frame was presented"
else
  pass "nosound: -nos opens no sound device and plays nothing; the intro runs"
fi
check_exit nosound 2

# 3. A plain 640x480 X screen: the fallback mode, the frame doubled. With -nok, ESC does nothing
# and Alt-F4 is the way out: the system's close command, then the shutdown.
start_xvfb 640x480x24
ignored_key=Escape quit_key=alt+F4 run_intro plain 7 no -nok
stop_pid "$xvfb_pid"
if has "SetDisplayMode 320x240x32 -> 0x00000000" || has "SetDisplayMode 320x240x24 -> 0x00000000"; then
  fail "plain: a 320x240 mode was accepted on a 640x480 screen"
elif has "SetDisplayMode 640x480x32 -> 0x00000000" && has "Lock pitch 2560 -> 0x00000000"; then
  pass "plain: 320x240 refused, 640x480x32 chosen, the primary surface locked with pitch 2560"
else
  fail "plain: the fallback mode 640x480x32 was not chosen"
fi
check_picture plain 640 480
if [ -f "$work/plain.png" ]; then
  # Doubled: every 2x2 block is one colour, so sampling one pixel of each and doubling it again
  # gives back the same picture (a frame torn during the screenshot may differ on one row pair).
  "$magick" "$work/plain.png" -sample 320x240 -sample 640x480 "$work/plain-redoubled.png"
  differing=$(compare -metric AE "$work/plain.png" "$work/plain-redoubled.png" null: 2>&1 || true)
  if awk -v d="$differing" 'BEGIN { exit !(d + 0 <= 640 * 4) }'; then
    pass "plain: the frame is doubled ($differing pixels differ from the doubled half-size picture)"
  else
    fail "plain: the frame is not doubled ($differing pixels differ)"
  fi
fi
if [ "$ignored" = yes ]; then
  pass "plain: -nok: ESC was ignored"
else
  fail "plain: -nok: the program ended on ESC"
fi
# The exit code is the low byte of the last message's wParam: SC_CLOSE (0xF060) from Alt-F4.
check_exit plain 2 Alt-F4
[ "$exit_code" = 96 ] || fail "plain: exit code $exit_code, not the close command's 96 (0xF060)"
check_rate plain

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed; set VABRIX_KEEP_WINE_RUN=1 to keep $work"
  exit 1
fi
echo "all checks passed"
