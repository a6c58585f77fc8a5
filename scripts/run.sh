#!/usr/bin/env bash
# Sets up and builds Vabrix, then runs the intro full screen (ESC or a mouse click ends it).
# Options after the script's name go to the intro (-nos no sound, -nok no keys, -h help).
# On a machine with no display it renders a short video of the intro instead and says where.
# scripts/run.sh --web [PORT] builds the browser page and serves build/web/ on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
  scripts/setup.sh web >/dev/null
  port=${2:-8000}
  echo "run: open http://127.0.0.1:$port/ in a browser (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
fi
scripts/setup.sh default >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/vabrix-intro "$@"
fi
out="$PWD/out/vabrix-intro.mp4"
mkdir -p out
echo "run: no display here; rendering 20 seconds of the intro to $out instead"
exec build/default/src/render/vabrix-render --video "$out" --seconds 20
