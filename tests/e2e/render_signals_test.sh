#!/usr/bin/env bash
# vabrix-render stopped by SIGINT, SIGTERM or SIGHUP in the middle of each kind of output (a WAV,
# a folder of frames, a video while its sound is made and while ffmpeg encodes): it exits with
# 128 plus the signal's number, leaves no temporary file or folder anywhere (beside the target,
# inside an existing frame folder, in /tmp), keeps what was there, and leaves no ffmpeg running.
# Usage: render_signals_test.sh BUILD_DIR
set -u
build=${1:?build folder}
render=$build/src/render/vabrix-render
seeds=$build/tools/xm_writer/vabrix-xm-seeds
if [ ! -x "$render" ] || [ ! -x "$seeds" ]; then
  echo "vabrix-render or vabrix-xm-seeds not built: skipped"
  exit 77
fi
# Job control: a background job of a script otherwise starts with SIGINT ignored.
set -m
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$seeds" "$tmp" >/dev/null || fail "seed songs not written"
have_ffmpeg=0
command -v ffmpeg >/dev/null && have_ffmpeg=1

# The state of a folder: every name (hidden ones too), its kind, size and content.
state() { (cd "$1" && find . -printf '%p %y %s\n' | sort && find . -type f -exec md5sum {} + | sort); }

# waitFor SECONDS COMMAND...: true once the command succeeds.
waitFor() {
  local tries=$(($1 * 10))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}
partialIn() { ls -A "$1" | grep -q partial; }
framesIn() { [ "$(find "$1" -name 'frame_*.png' | wc -l)" -ge 3 ]; }
# The pid of an ffmpeg whose parent is $1 (read from /proc: no tools needed).
ffmpegOf() {
  local stat pid comm state parent
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm state parent _ <"$stat" 2>/dev/null || continue
    [ "$parent" = "$1" ] && [ "$comm" = "(ffmpeg)" ] && { echo "$pid"; return 0; }
  done
  return 1
}
videoIn() { find "$1" -path '*partial*' -name 'video.*' | grep -q .; }

# run KIND SIGNAL CODE: starts a render of that kind, waits until it is under way, signals it.
run() {
  local kind=$1 signal=$2 code=$3
  local out=$tmp/out
  rm -rf "$out"
  mkdir -p "$out/frames"
  printf 'keep me' >"$out/keep.wav"
  printf 'old frame' >"$out/frames/frame_00003.png"
  local before tmpBefore
  before=$(state "$out")
  tmpBefore=$(ls -A /tmp | grep -c vabrix-render)
  local args=() ready=()
  case $kind in
    wav) args=(--song "$tmp/wide.xm" --seconds 20000 --wav "$out/keep.wav" --amp 3)
         ready=(partialIn "$out") ;;
    wav-measure) args=(--song "$tmp/wide.xm" --seconds 20000 --wav "$out/keep.wav")
                 ready=(sleep 1) ;;
    frames) args=(--frames 100000 --png "$out/frames")
            ready=(framesIn "$out/frames") ;;
    video-sound) args=(--video "$out/v.mp4" --seconds 40000)
                 ready=(partialIn "$out") ;;
    video) args=(--video "$out/v.mkv" --seconds 300)
           ready=(videoIn "$out") ;;
  esac
  "$render" "${args[@]}" --quiet 2>"$tmp/err.txt" &
  local pid=$!
  waitFor 60 "${ready[@]}" || { kill -KILL "$pid"; fail "$kind: the render did not get under way"; }
  local ffmpeg=""
  if [ "$kind" = video ]; then
    waitFor 20 ffmpegOf "$pid" >/dev/null || { kill -KILL "$pid"; fail "video: no ffmpeg started"; }
    ffmpeg=$(ffmpegOf "$pid")
  fi
  kill -"$signal" "$pid"
  wait "$pid"
  local got=$?
  [ "$got" = "$code" ] || fail "$kind, SIG$signal: exit code $got, expected $code ($(cat "$tmp/err.txt"))"
  grep -qxF "vabrix-render: stopped by SIG$signal; nothing was written" "$tmp/err.txt" ||
    fail "$kind, SIG$signal: message: $(cat "$tmp/err.txt")"
  [ "$(state "$out")" = "$before" ] ||
    fail "$kind, SIG$signal: the folder changed: $(ls -AR "$out" | head -20)"
  [ "$(ls -A /tmp | grep -c vabrix-render)" = "$tmpBefore" ] || fail "$kind, SIG$signal: a file left in /tmp"
  if [ -n "$ffmpeg" ] && [ -e "/proc/$ffmpeg" ]; then
    fail "video, SIG$signal: ffmpeg ($ffmpeg) runs on: $(cat "/proc/$ffmpeg/stat")"
  fi
  echo "$kind, SIG$signal: exit $got, nothing left"
}

for kind in wav-measure wav frames video-sound video; do
  if [[ $kind == video* ]] && [ "$have_ffmpeg" = 0 ]; then
    echo "$kind: no ffmpeg: skipped"
    continue
  fi
  run "$kind" INT 130
  run "$kind" TERM 143
  run "$kind" HUP 129
done
echo "render signals: ok"
