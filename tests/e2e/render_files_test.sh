#!/usr/bin/env bash
# vabrix-render and the user's files: outputs appear only when complete and never replace
# anything but a regular file, inputs are read within a limit, the command line is strict,
# refusals name the fault, and song files get an amplification that does not clip.
set -u
build=${1:?build folder}
render=$build/src/render/vabrix-render
seeds=$build/tools/xm_writer/vabrix-xm-seeds
if [ ! -x "$render" ] || [ ! -x "$seeds" ]; then
  echo "vabrix-render or vabrix-xm-seeds not built: skipped"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$seeds" "$tmp" >/dev/null || fail "seed songs not written"
song=$tmp/wide.xm
printf 'keep me' >"$tmp/keep.wav"
mkdir "$tmp/folder"
printf 'Extended Module: but nothing else' >"$tmp/bad.xm"

# expect CODE WORDS ARGS...: the exit code, a message containing WORDS, and no files left
# behind under temporary names.
expect() {
  local code=$1 words=$2
  shift 2
  "$render" "$@" >"$tmp/out.txt" 2>"$tmp/err.txt"
  local got=$?
  [ "$got" = "$code" ] || fail "$*: exit code $got, expected $code ($(cat "$tmp/err.txt"))"
  grep -qF -- "$words" "$tmp/err.txt" || fail "$*: no '$words' in: $(cat "$tmp/err.txt")"
  ! ls -a "$tmp" "$tmp/folder" | grep -q partial || fail "$*: a temporary file was left"
}

# Outputs: a refused song keeps an existing file; devices and folders are refused by name.
expect 1 "refused: the file ends at byte 33, inside the song header" \
  --song "$tmp/bad.xm" --seconds 1 --wav "$tmp/keep.wav" --quiet
[ "$(cat "$tmp/keep.wav")" = "keep me" ] || fail "the existing file was changed"
expect 1 "/dev/null: will not write it: it is a device" --song "$song" --seconds 1 --wav /dev/null
[ -c /dev/null ] || fail "/dev/null is no longer a device"
expect 1 "will not write it: it is a folder" --song "$song" --seconds 1 --wav "$tmp/folder"
expect 1 "does not exist" --song "$song" --seconds 1 --wav "$tmp/nowhere/a.wav"
expect 1 "will not write frames into it: it is a file" --frames 1 --png "$tmp/keep.wav"
[ "$(cat "$tmp/keep.wav")" = "keep me" ] || fail "the existing file was changed"

# A write that fails (the file size limit of this shell) leaves nothing and keeps what was there.
(ulimit -f 100; expect 1 "cannot write $tmp/keep.wav: File too large" \
  --song "$song" --seconds 10 --wav "$tmp/keep.wav" --quiet) || exit 1
[ "$(cat "$tmp/keep.wav")" = "keep me" ] || fail "a failed write changed the existing file"
(ulimit -f 100; expect 1 "cannot write $tmp/new.wav" \
  --song "$song" --seconds 10 --wav "$tmp/new.wav" --quiet) || exit 1
[ ! -e "$tmp/new.wav" ] || fail "a failed write left a file"
if "$render" --frames 1 --png /dev/null/x 2>/dev/null; then fail "frames under a device"; fi
(ulimit -f 20; expect 1 "no frame written to $tmp/frames" --frames 2 --png "$tmp/frames" --quiet) ||
  exit 1
[ ! -e "$tmp/frames" ] || fail "a failed frame render left its folder"

# A successful render replaces the existing file.
expect 0 "no sample clipped" --song "$song" --seconds 1 --wav "$tmp/keep.wav" --quiet
[ "$(head -c 4 "$tmp/keep.wav")" = RIFF ] || fail "the new WAV did not replace the old file"
[ "$(stat -c %s "$tmp/keep.wav")" = 88244 ] || fail "1 s of mono at 44100 Hz is 88244 bytes"

# Inputs: one reader for --song and --trace: pipes read, folders, devices and large files refused.
for mode in "--song" "--trace"; do
  extra=(--seconds 1 --wav "$tmp/p.wav" --quiet)
  [ "$mode" = --trace ] && extra=(--rows 2)
  expect 1 "$tmp/folder: cannot read it: it is a folder" $mode "$tmp/folder" "${extra[@]}"
  expect 1 "/dev/zero: cannot read it: it is a device" $mode /dev/zero "${extra[@]}"
  truncate -s 65M "$tmp/huge.xm"
  expect 1 "too large (68157440 bytes; at most 64 MiB are read)" $mode "$tmp/huge.xm" "${extra[@]}"
  cat "$song" | "$render" $mode /dev/stdin "${extra[@]}" >/dev/null 2>&1 || fail "$mode from a pipe"
done

# Damaged songs play with a warning; the loader's message is the one for every mode.
head -c 3000 "$tmp/feature.xm" >"$tmp/cut.xm"
expect 0 "warning: instruments 2 to 5: headers cut or missing (the file ends at byte 3000); silent" \
  --song "$tmp/cut.xm" --seconds 1 --wav "$tmp/cut.wav" --quiet
expect 0 "warning: instruments 2 to 5" --trace "$tmp/cut.xm" --rows 4
expect 1 "refused: the file ends at byte 33" --trace "$tmp/bad.xm"

# Strict numbers and options that belong to another mode.
expect 2 "--frames 0 is out of range (1 to 10000000)" --frames 0 --png "$tmp/f"
expect 2 "--seconds 0 is out of range (1 to 86400)" --song --seconds 0 --wav "$tmp/x.wav"
expect 2 "--seconds 0 is out of range" --video "$tmp/x.mp4" --seconds 0
expect 2 '--seconds needs a whole number (digits only), not " 1"' --song --seconds " 1" --wav x.wav
expect 2 '--rate needs a whole number (digits only), not "+44100"' --song --seconds 1 --rate +44100 --wav x.wav
expect 2 '--amp needs a whole number (digits only), not "-18446744073709551615"' \
  --song --seconds 1 --amp -18446744073709551615 --wav x.wav
expect 2 "--amp 256 is out of range (0 to 255)" --song --seconds 1 --amp 256 --wav x.wav
expect 2 "--rows 99999999999999999999 is out of range" --trace --rows 99999999999999999999
expect 2 "--scale 9 is out of range (1 to 8)" --video x.mp4 --scale 9
expect 2 "--stereo does not apply to --frames (it is an option of --song)" --frames 1 --png x --stereo
expect 2 "--rows does not apply to --song (it is an option of --trace)" --song --seconds 1 --wav x.wav --rows 3
expect 2 "--from does not apply to --video" --video x.mp4 --from 3
expect 2 "choose one of --song, --frames, --video, --trace" --song --trace --seconds 1

# Loudness: the report counts clipped samples; a forced amplification is kept.
expect 0 "amplification 7 (measured)" --song "$song" --seconds 2 --wav "$tmp/a.wav" --quiet
expect 0 "at full scale, clipped" --song "$song" --seconds 2 --amp 255 --wav "$tmp/b.wav" --quiet
grep -qF "amplification 255" "$tmp/err.txt" || fail "--amp 255 not used"
expect 0 "amplification 7 (the intro's)" --song --seconds 1 --wav "$tmp/c.wav" --quiet
echo "render files: ok"
