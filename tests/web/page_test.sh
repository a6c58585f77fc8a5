#!/usr/bin/env bash
# The browser page in headless chromium (page_test.js), against vabrix-render's frame and song.
# Usage: page_test.sh BUILD_DIR PAGE_DIR    (skips with 77 when chromium, node, the driver or
# emscripten are missing; VABRIX_WEB_MEASURE=1 prints the uncapped frame cost and the frames
# composed a second with the display uncapped instead, with screenshots into VABRIX_WEB_SHOTS)
set -euo pipefail
build=${1:?build folder}
site=${2:?page folder}
here=$(cd "$(dirname "$0")" && pwd)
render="$build/src/render/vabrix-render"
for tool in /usr/bin/chromium node python3 convert; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
[ -d "$here/node_modules/playwright-core" ] ||
  { echo "skip: the driver is not installed (scripts/setup.sh runs npm ci in tests/web)"; exit 77; }
if [ ! -f "$site/vabrix.wasm" ]; then
  command -v emcc >/dev/null || { echo "skip: emscripten is not installed"; exit 77; }
  echo "no page in $site: build it with cmake --preset web && cmake --build --preset web"
  exit 1
fi
[ -x "$render" ] || { echo "no vabrix-render in $build"; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

frame=150
"$render" --frames 1 --from "$frame" --png "$work" --quiet 2>/dev/null
"$render" --frames 1 --from 0 --png "$work" --quiet 2>/dev/null
convert "$work/frame_$(printf %05d "$frame").png" -depth 8 "rgb:$work/frame.rgb"
convert "$work/frame_00000.png" -depth 8 "rgb:$work/first.rgb"
"$render" --song --seconds 3 --wav "$work/song.wav" --quiet 2>/dev/null

# A free port, then the plain static server on it.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

NODE_PATH="$here/node_modules" node "$here/page_test.js" "http://127.0.0.1:$port/" "$frame" \
  "$work/frame.rgb" "$work/song.wav" "$work/first.rgb" "$site"
