#!/usr/bin/env bash
# Captures the browser page's sound from a real audio output while two busy loops load the
# machine, and compares it with vabrix-render's song (sound_capture.js): a measurement for the
# notes, not a test.
# Usage: sound_capture.sh BUILD_DIR PAGE_DIR [SECONDS] [--no-load] [--hide]
#   (--hide: the page is hidden from 5 s to 8 s; SECONDS at least 10 then)
# Needs pulseaudio (scripts/setup.sh --windows installs it), Xvfb, chromium, node and the driver.
set -euo pipefail
build=${1:?build folder}
site=${2:?page folder}
seconds=20
load=1
hide=
for arg in "${@:3}"; do
  case "$arg" in
    --no-load) load=0 ;;
    --hide) hide=hide ;;
    *) seconds=$arg ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
render="$build/src/render/vabrix-render"
for tool in /usr/bin/chromium node python3 pulseaudio xvfb-run; do
  command -v "$tool" >/dev/null || { echo "sound_capture: $tool is not installed"; exit 77; }
done
[ -d "$here/node_modules/playwright-core" ] ||
  { echo "sound_capture: the driver is not installed (scripts/setup.sh web)"; exit 77; }
[ -f "$site/vabrix.wasm" ] || { echo "sound_capture: no page in $site"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$render" --song --seconds $((seconds + 10)) --wav "$work/song.wav" --quiet 2>/dev/null

# A private PulseAudio whose only output is a pipe, read into a file as it plays.
mkfifo "$work/pipe"
HOME=$work XDG_RUNTIME_DIR=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
  -L "module-pipe-sink file=$work/pipe format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes" \
  >"$work/pulse.log" 2>&1 &
pids+=($!)
cat "$work/pipe" >"$work/capture.raw" &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/pulse.sock" ] && break; sleep 0.1; done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

if [ "$load" = 1 ]; then
  echo "sound_capture: two busy loops run meanwhile"
  yes >/dev/null &
  pids+=($!)
  yes >/dev/null &
  pids+=($!)
fi
PULSE_LATENCY_MSEC=${PULSE_LATENCY_MSEC-300} PULSE_SERVER=unix:$work/pulse.sock NODE_PATH="$here/node_modules" \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  node "$here/sound_capture.js" "http://127.0.0.1:$port/" "$seconds" "$work/song.wav" "$work/capture.raw" $hide
