#!/usr/bin/env bash
# vabrix-render --trace: the row trace's format on writer-made songs, its stability, the row
# and order advance it shows, its errors for files that cannot be played and its warnings for
# damaged ones.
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

# wide.xm: 32 channels, a first pattern of 256 rows.
"$render" --trace "$tmp/wide.xm" --rows 260 >"$tmp/a.txt" || fail "trace of wide.xm"
[ "$(sed -n 1p "$tmp/a.txt")" = "# vabrix row trace 1" ] || fail "first line"
[ "$(wc -l <"$tmp/a.txt")" -eq 263 ] || fail "3 header lines and 260 rows expected"
[ "$(sed -n 4p "$tmp/a.txt" | cut -c1-7)" = "000 000" ] || fail "first row is order 0, row 0"
[ "$(sed -n 259p "$tmp/a.txt" | cut -c1-7)" = "000 255" ] || fail "row 255 of the 256-row pattern"
[ "$(sed -n 260p "$tmp/a.txt" | cut -c1-7)" = "001 000" ] || fail "order 1 follows row 255"

field=' \| (\.\.\.|===|[A-G][-#][0-7]) (\.\.|[0-9A-F]{2}) (\.\.|[0-9A-F]{2}) (\.\.:\.\.|[0-9A-F]{2}:[0-9A-F]{2}) (\.\.\.\.\.|[0-9]{5})'
bad=$(tail -n +4 "$tmp/a.txt" | grep -Evc "^[0-9]{3} [0-9]{3}($field){32}\$")
[ "$bad" -eq 0 ] || fail "$bad row lines do not follow the format"

# The same song gives the same trace.
"$render" --trace "$tmp/wide.xm" --rows 260 >"$tmp/b.txt" || fail "second trace"
cmp -s "$tmp/a.txt" "$tmp/b.txt" || fail "two traces of one song differ"

"$render" --trace "$tmp/feature.xm" --rows 64 >"$tmp/c.txt" || fail "trace of feature.xm"
grep -Eq '^[0-9]{3} [0-9]{3} \| [A-G][-#][0-7] [0-9A-F]{2} [0-9A-F]{2} ' "$tmp/c.txt" ||
  fail "feature.xm shows no sounding note"

# The position effects show in the row order, and every effect as its handler: pattern_loop.xm
# plays rows 1 to 3 three times (E62 on row 3 is handler 0x1C with parameter 2); in
# position_jump.xm, B02 on row 2 of order 0 goes to order 2 (handler 0x0B).
mkdir -p "$tmp/crafted"
"$seeds" --crafted "$tmp/crafted" >/dev/null || fail "crafted songs not written"
"$render" --trace "$tmp/crafted/pattern_loop.xm" --rows 12 >"$tmp/d.txt" || fail "trace of pattern_loop.xm"
rows=$(tail -n +4 "$tmp/d.txt" | cut -c5-7 | tr '\n' ' ')
[ "$rows" = "000 001 002 003 001 002 003 001 002 003 004 005 " ] || fail "pattern loop rows: $rows"
grep -Eq '^000 003 \| F-4 01 40 1C:02 ' "$tmp/d.txt" || fail "E62 is not shown as 1C:02"
"$render" --trace "$tmp/crafted/position_jump.xm" --rows 5 >"$tmp/e.txt" || fail "trace of position_jump.xm"
grep -Eq '^000 002 \| \.\.\. 01 40 0B:02 ' "$tmp/e.txt" || fail "B02 is not shown as 0B:02"
[ "$(sed -n 7p "$tmp/e.txt" | cut -c1-7)" = "002 000" ] || fail "B02 does not go to order 2"

# F00 on row 4 ends the song: the trace stops after that row and says so.
"$render" --trace "$tmp/crafted/song_end.xm" --rows 20 >"$tmp/f.txt" || fail "trace of song_end.xm"
[ "$(tail -n 1 "$tmp/f.txt")" = "# the song ends (F00)" ] || fail "song_end.xm: no end line"
[ "$(wc -l <"$tmp/f.txt")" -eq 9 ] || fail "song_end.xm: 3 header lines, rows 0 to 4 and the end"

# Errors: a message naming the file, a non-zero exit code, nothing on standard output.
expect_error() {
  local file=$1 words=$2
  "$render" --trace "$file" --rows 4 >"$tmp/out.txt" 2>"$tmp/err.txt" && fail "$file accepted"
  grep -q -- "$file" "$tmp/err.txt" || fail "the message does not name $file"
  grep -q -- "$words" "$tmp/err.txt" || fail "the message for $file does not say '$words'"
  [ ! -s "$tmp/out.txt" ] || fail "output written for $file"
}
expect_error "$tmp/missing.xm" "cannot open"
: >"$tmp/empty.xm"
expect_error "$tmp/empty.xm" "the file is empty"
printf 'Extended Module: not really' >"$tmp/short.xm"
expect_error "$tmp/short.xm" "refused: the file ends at byte 27, inside the song header"
sed "1s/^Extended/extended/" "$tmp/feature.xm" >"$tmp/magic.xm"
expect_error "$tmp/magic.xm" 'refused: not an XM file: no "Extended Module: " at byte 0'
# A song cut short plays what is there, with a warning on standard error.
head -c 1000 "$tmp/feature.xm" >"$tmp/cut.xm"
"$render" --trace "$tmp/cut.xm" --rows 4 >"$tmp/out.txt" 2>"$tmp/err.txt" || fail "cut.xm refused"
grep -q "$tmp/cut.xm: warning: " "$tmp/err.txt" || fail "no warning for cut.xm"
[ "$(wc -l <"$tmp/out.txt")" -eq 7 ] || fail "cut.xm: 3 header lines and 4 rows expected"
echo "row trace: ok"
