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
scratch=$(mktemp -d)  # messages, outside the folders whose files are watched
trap 'rm -rf "$tmp" "$scratch"' EXIT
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
expect 1 "does not exist" --song "$song" --seconds 1 --wav "$tmp/nowhere/a.wav"
expect 1 "will not write frames into it: it is a file" --frames 1 --png "$tmp/keep.wav"
[ "$(cat "$tmp/keep.wav")" = "keep me" ] || fail "the existing file was changed"

# The target table: each case is refused with its exact message and leaves every file in the
# folder as it was (names, kinds, sizes, contents, links).
state() { (cd "$1" && find . -printf '%p %y %s %l\n' | sort && find . -type f -exec md5sum {} + | sort); }
# refused CODE MESSAGE ARGS...: exit code, the whole first line of the message, nothing changed.
# Standard output goes to $stdout_to when set.
refused() {
  local code=$1 message=$2
  shift 2
  local before
  before=$(state "$tmp")
  "$render" "$@" >>"${stdout_to:-$scratch/out.txt}" 2>"$scratch/err.txt"
  local got=$?
  [ "$got" = "$code" ] || fail "$*: exit code $got, expected $code ($(cat "$scratch/err.txt"))"
  [ "$(head -n 1 "$scratch/err.txt")" = "vabrix-render: $message" ] ||
    fail "$*: message '$(head -n 1 "$scratch/err.txt")', expected 'vabrix-render: $message'"
  [ "$(state "$tmp")" = "$before" ] || fail "$*: the files changed"
}
cp "$song" "$tmp/in.xm"
ln -s in.xm "$tmp/in_link.xm"
ln "$tmp/in.xm" "$tmp/in_hard.xm"
mkdir -p "$tmp/sub"
printf 'read-only' >"$tmp/ro.wav"
chmod 444 "$tmp/ro.wav"
ln -s nowhere.wav "$tmp/dangling.wav"
ln -s ro.wav "$tmp/ro_link.wav"
long=$(printf 'n%.0s' $(seq 250))  # "n${long}.wav" is 255 bytes
same="will not write it: it is the song being read"
refused 1 "$tmp/in.xm: $same" --song "$tmp/in.xm" --seconds 1 --wav "$tmp/in.xm"
refused 1 "$tmp/sub/../in.xm: $same" --song "$tmp/in.xm" --seconds 1 --wav "$tmp/sub/../in.xm"
refused 1 "$tmp/in_link.xm: $same" --song "$tmp/in.xm" --seconds 1 --wav "$tmp/in_link.xm"
refused 1 "$tmp/in_hard.xm: $same" --song "$tmp/in_link.xm" --seconds 1 --wav "$tmp/in_hard.xm"
refused 1 "$tmp/in.xm: $same" --song /dev/stdin --seconds 1 --wav "$tmp/in.xm" <"$tmp/in.xm"
stdout_to=$tmp/in.xm refused 1 \
  "standard output ($tmp/in.xm): will not write the row trace into it: it is the song being read" \
  --trace "$tmp/in_link.xm" --rows 2
refused 1 "$tmp/ro.wav: will not replace it: it is read-only (mode 0444)" --song --seconds 1 --wav "$tmp/ro.wav"
refused 1 "$tmp/ro_link.wav: will not replace it: it is read-only (mode 0444)" \
  --song --seconds 1 --wav "$tmp/ro_link.wav"
refused 1 "$tmp/dangling.wav: will not write it: it is a symbolic link to a missing file (nowhere.wav)" \
  --song --seconds 1 --wav "$tmp/dangling.wav"
refused 1 "$tmp/dangling.wav: will not write it: it is a symbolic link to a missing file (nowhere.wav)" \
  --frames 1 --png "$tmp/dangling.wav"
refused 1 "/dev/null: will not write it: it is a device" --song --seconds 1 --wav /dev/null
refused 1 "$tmp/folder: will not write it: it is a folder" --song --seconds 1 --wav "$tmp/folder"
refused 1 "$tmp/n${long}x.wav: File name too long" --song --seconds 1 --wav "$tmp/n${long}x.wav"
refused 2 "--song needs a file name or nothing, not an empty name" --song "" --seconds 1 --wav "$tmp/e.wav"
refused 2 "--trace needs a file name or nothing, not an empty name" --trace ""
refused 2 "--video needs OUT.mp4, not an empty name" --video ''
refused 2 "--wav needs OUT.wav, not an empty name" --song --seconds 1 --wav ''
refused 2 "--png needs DIR, not an empty name" --frames 1 --png ''
refused 2 "--video $tmp/v.avi: the container follows the name's extension, which is .mp4, .mkv or .mov" \
  --video "$tmp/v.avi"
refused 2 "--video $tmp/folder: the container follows the name's extension, which is .mp4, .mkv or .mov" \
  --video "$tmp/folder"
refused 2 "--seconds 48696 is out of range for a WAV file of 44100 Hz mono (1 to 48695)" \
  --song --seconds 48696 --wav "$tmp/x.wav"
refused 2 "--seconds 24348 is out of range for a WAV file of 44100 Hz stereo (1 to 24347)" \
  --song --seconds 24348 --stereo --wav "$tmp/x.wav"
refused 2 "--seconds 60000 is out of range for the video's sound, a WAV file of 44100 Hz mono (1 to 48695)" \
  --video "$tmp/x.mp4" --seconds 60000
refused 2 "--rate is given twice (each option is given at most once)" \
  --song --seconds 1 --rate 8000 --wav "$tmp/x.wav" --rate 9000
refused 2 "--song is given twice (each option is given at most once)" --song --song --seconds 1 --wav "$tmp/x.wav"
stdout_to=/dev/full refused 1 \
  "cannot write the row trace to standard output (/dev/full): No space left on device" \
  --trace "$song" --rows 200
# A name of 255 bytes, the longest, works: its temporary name is shortened.
expect 0 "no sample clipped" --song --seconds 1 --wav "$tmp/n${long}.wav" --quiet
[ "$(head -c 4 "$tmp/n${long}.wav")" = RIFF ] || fail "the 255-byte name was not written"
rm -f "$tmp/n${long}.wav"
# A symbolic link to a file is written through: the link stays, the file it names is replaced.
printf 'old' >"$tmp/real.wav"
ln -s real.wav "$tmp/live.wav"
expect 0 "no sample clipped" --song --seconds 1 --wav "$tmp/live.wav" --quiet
[ -L "$tmp/live.wav" ] && [ "$(head -c 4 "$tmp/real.wav")" = RIFF ] || fail "the link was not written through"
# Another file system: a link to a folder there, an existing folder and a new one in it.
other=/dev/shm
if [ -d "$other" ] && [ -w "$other" ] && [ "$(stat -c %d "$other")" != "$(stat -c %d "$tmp")" ]; then
  away=$(mktemp -d "$other/vabrix-render-test.XXXXXX")
  trap 'rm -rf "$tmp" "$scratch" "$away"' EXIT
  ln -s "$away" "$tmp/away"
  expect 0 "wrote 2 frames to $tmp/away" --frames 2 --png "$tmp/away" --quiet
  expect 0 "wrote 1 frames to $tmp/away/new" --frames 1 --png "$tmp/away/new" --quiet
  expect 0 "no sample clipped" --song --seconds 1 --wav "$tmp/away/a.wav" --quiet
  [ -s "$away/frame_00001.png" ] && [ -s "$away/new/frame_00000.png" ] && [ -s "$away/a.wav" ] ||
    fail "the outputs on the other file system are missing"
  [ "$(ls -A "$away" | grep -c partial)" = 0 ] || fail "a temporary was left on the other file system"
else
  echo "no second file system at $other: that case skipped"
fi
# An ordinary user: a file of another user's that may not be written, and a writable frame folder
# in a folder that is not.
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$render" "$@"; }
chmod 755 "$tmp"
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! as_user --help >/dev/null 2>&1; then
  echo "not root, no setpriv, or the build is out of an ordinary user's reach: user cases skipped"
else
  mkdir -p "$tmp/user/locked/frames"
  printf 'root' >"$tmp/user/root.wav"
  chown -R 65534:65534 "$tmp/user/locked"
  chmod 555 "$tmp/user/locked"
  before=$(state "$tmp/user")
  as_user --song --seconds 1 --wav "$tmp/user/root.wav" 2>"$scratch/err.txt" && fail "another user's file replaced"
  grep -qxF "vabrix-render: $tmp/user/root.wav: will not replace it: Permission denied" "$scratch/err.txt" ||
    fail "user's refusal: $(cat "$scratch/err.txt")"
  [ "$(state "$tmp/user")" = "$before" ] || fail "a refused user changed files"
  as_user --frames 1 --png "$tmp/user/locked/frames" --quiet 2>"$scratch/err.txt" ||
    fail "frames into a writable folder of a locked one: $(cat "$scratch/err.txt")"
  [ -s "$tmp/user/locked/frames/frame_00000.png" ] || fail "no frame in the writable folder"
  chmod 755 "$tmp/user/locked"
fi

# ffmpeg's success is checked by the file it made: stand-ins that exit 0 without a file, with
# one that is not a video, and one that fails.
mkdir -p "$tmp/fake"
fake() {
  printf '#!/bin/sh\ncat >/dev/null\nfor last in "$@"; do :; done\n%s\n' "$1" >"$tmp/fake/ffmpeg"
  chmod +x "$tmp/fake/ffmpeg"
}
fake 'exit 0'
PATH=$tmp/fake:$PATH refused 1 "$tmp/v.mp4: ffmpeg reported success but wrote no file" --video "$tmp/v.mp4" --seconds 1 --quiet
fake 'printf "not a video" >"$last"; exit 0'
PATH=$tmp/fake:$PATH refused 1 "$tmp/v.mkv: ffmpeg reported success but the file is no matroska file (11 bytes)" \
  --video "$tmp/v.mkv" --seconds 1 --quiet
fake 'exit 3'
PATH=$tmp/fake:$PATH refused 1 "ffmpeg failed to write $tmp/v.mov (exit status 3)" --video "$tmp/v.mov" --seconds 1 --quiet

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
