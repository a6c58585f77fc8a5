#!/usr/bin/env bash
# vabrix-render writes the intro's frames as PNG files and, when ffmpeg is installed, a video.
# Usage: render_frames_test.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
render="$build/src/render/vabrix-render"
[ -x "$render" ] || { echo "no vabrix-render in $build"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$render" --frames 3 --from 40 --bar --png "$out/a/" --quiet 2>/dev/null
for n in 00040 00041 00042; do
  f="$out/a/frame_$n.png"
  [ -s "$f" ] || { echo "missing $f"; exit 1; }
  head -c 8 "$f" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { echo "$f is no PNG"; exit 1; }
done
[ ! -e "$out/a/frame_00039.png" ] && [ ! -e "$out/a/frame_00043.png" ] || { echo "extra frames"; exit 1; }
# Into an existing folder: its other files stay, the frames are added.
"$render" --frames 1 --from 7 --png "$out/a" --quiet 2>/dev/null
[ -s "$out/a/frame_00007.png" ] && [ -s "$out/a/frame_00040.png" ] || { echo "frames not added"; exit 1; }
[ "$(ls -a "$out/a" | grep -c partial)" = 0 ] || { echo "temporary folder left"; exit 1; }
# A frame that may not be replaced (no write permission bit) stops the render before it starts.
chmod 444 "$out/a/frame_00007.png"
before=$(md5sum "$out/a/frame_00007.png")
if "$render" --frames 2 --from 6 --png "$out/a" --quiet 2>"$out/ro.log"; then
  echo "a read-only frame was replaced"; exit 1
fi
grep -qxF "vabrix-render: $out/a/frame_00007.png: will not replace it: it is read-only (mode 0444)" "$out/ro.log" ||
  { echo "read-only frame: $(cat "$out/ro.log")"; exit 1; }
[ "$(md5sum "$out/a/frame_00007.png")" = "$before" ] && [ ! -e "$out/a/frame_00006.png" ] ||
  { echo "the refused render changed the folder"; exit 1; }
[ "$(ls -a "$out/a" | grep -c partial)" = 0 ] || { echo "temporary folder left"; exit 1; }

# 640x480 doubles the frame; depth 16 is drawn as 24 and gives the same pictures.
"$render" --frames 1 --from 5 --mode 640x480 --depth 24 --png "$out/b" --quiet 2>/dev/null
"$render" --frames 1 --from 5 --mode 640x480 --depth 16 --png "$out/c" --quiet 2>/dev/null
cmp "$out/b/frame_00005.png" "$out/c/frame_00005.png"
size=$(head -c 24 "$out/b/frame_00005.png" | tail -c 8 | od -An -tx1 | tr -d ' \n')
[ "$size" = 00000280000001e0 ] || { echo "640x480 frame has size $size"; exit 1; }

if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
  "$render" --video "$out/v.mp4" --seconds 1 --quiet 2>"$out/video.log" || { cat "$out/video.log"; exit 1; }
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames \
           -of csv=p=0 "$out/v.mp4")
  [ "$frames" = 60 ] || { echo "video has $frames frames, not 60"; exit 1; }
  # Each pixel 4 x 4, H.264 in yuv420p, the index (moov) before the data (mdat), with sound.
  props=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt \
          -of csv=p=0 "$out/v.mp4")
  [ "$props" = "h264,1280,960,yuv420p" ] || { echo "video stream is $props"; exit 1; }
  [ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$out/v.mp4")" = aac ] ||
    { echo "no AAC sound"; exit 1; }
  head -c 4096 "$out/v.mp4" | grep -q moov || { echo "the index is not at the front"; exit 1; }
  # The container follows the extension (in any case); each file is checked as finished.
  for pair in "k.mkv matroska,webm" "q.MOV mov,mp4,m4a,3gp,3g2,mj2"; do
    set -- $pair
    "$render" --video "$out/$1" --seconds 1 --scale 1 --quiet 2>"$out/video.log" || { cat "$out/video.log"; exit 1; }
    format=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$out/$1" | tr -d '"')
    [ "$format" = "$2" ] || { echo "$1 is $format, not $2"; exit 1; }
  done
  "$render" --video "$out/s.mp4" --seconds 1 --scale 2 --quiet 2>/dev/null
  [ "$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$out/s.mp4")" = 640 ] ||
    { echo "--scale 2 is not 640 wide"; exit 1; }
fi
# Without ffmpeg on the PATH the video command says so and fails.
if PATH=/nonexistent "$render" --video "$out/w.mp4" --seconds 1 --quiet 2>"$out/none.log"; then
  echo "video without ffmpeg succeeded"; exit 1
fi
grep -q "ffmpeg is not installed" "$out/none.log"
echo ok
