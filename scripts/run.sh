#!/usr/bin/env bash
# Sets up and builds Vabrix, then runs the intro full screen (ESC or a mouse click ends it), and
# says in one line how it ended: status 0 when a user ended it, 1 when it could not start.
# Options after the script's name go to the intro (-nos no sound, -nok no keys, -h help).
# On a machine with no display it renders a video of the intro instead and says where: one
# whole pass of the song (about 2 minutes 50 seconds), or S seconds with `--seconds S`.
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
  # The intro's status says how it ended (see the README's exit statuses): every way a user ends
  # it is a success here, a fatal error is not.
  status=0
  build/default/vabrix-intro "$@" || status=$?
  case $status in
    0) echo "run: the intro ended (a mouse button, or the help was shown)" ;;
    27) echo "run: the intro ended (ESC)" ;;
    96) echo "run: the intro ended (Alt-F4, the window closed, or Ctrl-C)" ;;
    1) echo "run: the intro could not start (its error message says why)" >&2; exit 1 ;;
    *)
      if [ "$status" -gt 128 ]; then
        echo "run: the intro was stopped by signal $((status - 128))" >&2
        exit "$status"
      fi
      echo "run: the intro ended (status $status)" ;;
  esac
  exit 0
fi
length=()
what="one pass of the song"
if [ "${1:-}" = --seconds ]; then
  [ -n "${2:-}" ] || { echo "run: --seconds needs a number" >&2; exit 2; }
  length=(--seconds "$2")
  what="$2 seconds"
elif [ $# -gt 0 ]; then
  echo "run: no display here; the only option is --seconds S (the video's length)" >&2
  exit 2
fi
out="$PWD/out/vabrix-intro.mp4"
mkdir -p out
echo "run: no display here; rendering $what of the intro to $out instead"
echo "run: (scripts/run.sh --seconds S renders S seconds)"
exec build/default/src/render/vabrix-render --video "$out" "${length[@]}"
