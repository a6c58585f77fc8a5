#!/usr/bin/env bash
# End-to-end: the packages that scripts/package.sh made. The .deb is unpacked into a temporary
# root (dpkg -x, nothing is installed on the machine) and its programs run from there: the
# installed vabrix-render answers --help and renders a short song and two frames, vabrix-intro
# shows its help text; the manual pages render cleanly; the control fields name the version and
# the libraries. The .tar.gz holds the same files, the .zip the Windows program, README and LICENSE.
#   tests/e2e/package_install_test.sh BUILD_DIR   (exit 77: no .deb yet, run scripts/package.sh)
# Where the packages are: $VABRIX_PACKAGE_DIR (default BUILD_DIR/packages) and
# $VABRIX_WIN32_PACKAGE_DIR (default build/win32/packages); $VABRIX_VERSION, the version.
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
packages=${VABRIX_PACKAGE_DIR:-$build/packages}
win32_packages=${VABRIX_WIN32_PACKAGE_DIR:-$root/build/win32/packages}
version=${VABRIX_VERSION:-$(sed -n 's/^project(vabrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}

for tool in dpkg dpkg-deb python3 groff; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
deb=$(ls "$packages"/vabrix_"$version"_*.deb 2> /dev/null | head -1)
[ -n "$deb" ] || { echo "SKIP: no vabrix_${version}_*.deb in $packages (scripts/package.sh makes it)"; exit 77; }
if [ -x "$build/src/render/vabrix-render" ] && [ "$build/src/render/vabrix-render" -nt "$deb" ]; then
  echo "SKIP: $deb is older than the build (scripts/package.sh makes it again)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vabrix-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

echo "package: $deb ($(stat -c %s "$deb") bytes)"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vabrix ] || fail "Package is '$(field Package)', expected vabrix"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
for library in libsdl2 libpng libstdc++6 libc6; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
pass "control: vabrix $version, $(field Architecture), depends on: $depends"

# The files, under /usr.
dpkg -x "$deb" "$work/root" || { fail "dpkg -x $deb"; exit 1; }
usr=$work/root/usr
for file in bin/vabrix-intro bin/vabrix-render share/man/man6/vabrix-intro.6.gz \
            share/man/man1/vabrix-render.1.gz share/doc/vabrix/copyright \
            share/doc/vabrix/LICENSE share/doc/vabrix/README.md; do
  [ -f "$usr/$file" ] || fail "the package has no /usr/$file"
done
for program in vabrix-intro vabrix-render; do
  [ -x "$usr/bin/$program" ] || { fail "/usr/bin/$program is not executable"; continue; }
  missing=$(ldd "$usr/bin/$program" 2>&1 | grep 'not found')
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
  # Installed programs find nothing of the build tree.
  if readelf -d "$usr/bin/$program" 2> /dev/null | grep -q 'RPATH\|RUNPATH'; then
    fail "$program carries a library path: $(readelf -d "$usr/bin/$program" | grep 'RPATH\|RUNPATH')"
  fi
done
grep -q 'MIT License' "$usr/share/doc/vabrix/copyright" || fail "the copyright file is not the licence"

# The installed programs run.
render=$usr/bin/vabrix-render
if "$render" --help > "$work/help.txt" 2>&1 && grep -q -- '--song' "$work/help.txt"; then
  pass "the installed vabrix-render answers --help"
else
  fail "the installed vabrix-render --help: $(head -3 "$work/help.txt")"
fi
if "$render" --song --seconds 2 --wav "$work/song.wav" --quiet > "$work/song.log" 2>&1 &&
   [ -f "$work/song.wav" ]; then
  # Two seconds of 16-bit mono at 44100 Hz, and not silence.
  if python3 - "$work/song.wav" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
frames = w.getnframes()
d = array.array("h")
d.frombytes(w.readframes(frames))
peak = max((abs(s) for s in d), default=0)
print(f"song: {frames} frames, {w.getnchannels()} channel(s), {w.getframerate()} Hz, peak {peak}")
sys.exit(0 if frames == 88200 and w.getnchannels() == 1 and w.getframerate() == 44100 and peak > 64 else 1)
PY
  then
    pass "the installed vabrix-render rendered two seconds of the song"
  else
    fail "the installed vabrix-render's song is not two seconds of sound"
  fi
else
  fail "the installed vabrix-render --song failed: $(cat "$work/song.log")"
fi
if "$render" --frames 2 --from 300 --png "$work/frames" --quiet > "$work/frames.log" 2>&1; then
  count=$(ls "$work/frames"/*.png 2> /dev/null | wc -l)
  first=$(ls "$work/frames"/*.png 2> /dev/null | head -1)
  if [ "$count" = 2 ] && python3 - "$first" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
width, height = struct.unpack(">II", data[16:24])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and (width, height) == (320, 240) else 1)
PY
  then
    pass "the installed vabrix-render wrote two 320x240 frames"
  else
    fail "the installed vabrix-render wrote $count frame(s), not two 320x240 PNG files"
  fi
else
  fail "the installed vabrix-render --frames failed: $(cat "$work/frames.log")"
fi
if VABRIX_NO_MESSAGE_BOX=1 "$usr/bin/vabrix-intro" -h > "$work/intro-help.txt" 2>&1 &&
   grep -q -- '-nos' "$work/intro-help.txt"; then
  pass "the installed vabrix-intro shows its help text"
else
  fail "the installed vabrix-intro -h: $(head -3 "$work/intro-help.txt")"
fi

# The manual pages render without warnings; vabrix-render's holds every option of its --help.
before=$failures
for page in "$usr"/share/man/man*/*.gz; do
  name=$(basename "$page" .gz)
  if ! zcat "$page" | groff -man -Tutf8 -ww -z 2> "$work/groff.log" || [ -s "$work/groff.log" ]; then
    fail "$name does not render cleanly: $(head -3 "$work/groff.log")"
  fi
done
zcat "$usr/share/man/man1/vabrix-render.1.gz" 2> /dev/null | groff -man -Tascii -P-cbou 2> /dev/null |
  sed 's/  */ /g' > "$work/render.man.txt"
for option in $(grep -o -- '--[a-z]*' "$work/help.txt" | sort -u); do
  grep -q -- "$option" "$work/render.man.txt" || fail "vabrix-render(1) does not mention $option"
done
[ $failures -gt $before ] || pass "the manual pages render and vabrix-render(1) has every option"

# The .tar.gz: the same programs, pages and documents under its top folder.
tgz=$(ls "$packages"/vabrix-"$version"-*.tar.gz 2> /dev/null | head -1)
if [ -z "$tgz" ]; then
  fail "no vabrix-$version-*.tar.gz beside the .deb"
else
  tar -tzf "$tgz" | sed 's,^[^/]*/,,' | sort > "$work/tgz.txt"
  (cd "$usr" && find . -type f | sed 's,^\./,,' | sort) > "$work/deb.txt"
  if diff "$work/deb.txt" "$work/tgz.txt" | grep -q '^<'; then
    fail "$tgz lacks: $(diff "$work/deb.txt" "$work/tgz.txt" | grep '^<' | tr '\n' ' ')"
  else
    pass "$(basename "$tgz") holds the programs, manual pages and documents"
  fi
fi

# The .zip for Windows, when the win32 preset made it.
zip=$(ls "$win32_packages"/vabrix-"$version"-win32.zip 2> /dev/null | head -1)
if [ -z "$zip" ]; then
  echo "note: no vabrix-$version-win32.zip in $win32_packages: not checked"
elif python3 - "$zip" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = {n.split("/", 1)[-1]: n for n in z.namelist()}
print("zip:", " ".join(sorted(names)))
ok = {"vabrix-intro.exe", "README.md", "LICENSE"} <= set(names)
ok = ok and z.read(names["vabrix-intro.exe"])[:2] == b"MZ" and b"MIT License" in z.read(names["LICENSE"])
sys.exit(0 if ok else 1)
PY
then
  pass "$(basename "$zip") holds vabrix-intro.exe, README.md and LICENSE"
else
  fail "$zip does not hold vabrix-intro.exe, README.md and LICENSE"
fi

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
