#!/usr/bin/env bash
# End-to-end: the packages that scripts/package.sh made. The .deb is unpacked into a temporary
# root (dpkg -x, nothing is installed on the machine) and checked as Debian and a desktop would:
# lintian --pedantic reports nothing; the control fields, the changelog and the copyright file;
# the programs are hardened, run from there (vabrix-render renders a short song and two frames,
# vabrix-intro shows its help, and the menu entry's command starts the intro under Xvfb); the
# desktop entry and the AppStream metainfo validate, the icons are there at every size; the
# manual pages render, list every option of --help and every environment variable the README
# gives for their program. The .tar.gz holds the same files and LICENSE; the .zip the Windows
# program with its version resource and icon, README.txt and LICENSE.txt with Windows line ends.
#   tests/e2e/package_install_test.sh BUILD_DIR   (exit 77: no .deb yet, run scripts/package.sh)
# Where the packages are: $VABRIX_PACKAGE_DIR (default BUILD_DIR/packages) and
# $VABRIX_WIN32_PACKAGE_DIR (default build/win32/packages); $VABRIX_VERSION, the version.
# The checkers (lintian, desktop-file-validate, appstreamcli, wrestool, xvfb-run, xdotool) come
# from scripts/setup.sh; a missing one is reported and its check left out.
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
packages=${VABRIX_PACKAGE_DIR:-$build/packages}
win32_packages=${VABRIX_WIN32_PACKAGE_DIR:-$root/build/win32/packages}
version=${VABRIX_VERSION:-$(sed -n 's/^project(vabrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}

for tool in dpkg dpkg-deb python3 groff readelf; do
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
missing_tool() { echo "note: $1 is missing (scripts/setup.sh installs it): $2 not checked"; }

echo "package: $deb ($(stat -c %s "$deb") bytes)"

# What lintian says, pedantic and with the informational tags: nothing at all.
if command -v lintian > /dev/null; then
  lintian --pedantic --display-info --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1
  grep -v 'running with root privileges' "$work/lintian.txt" > "$work/lintian.tags"
  if [ -s "$work/lintian.tags" ]; then
    fail "lintian --pedantic reports: $(cat "$work/lintian.tags")"
  else
    pass "lintian --pedantic --display-info reports nothing"
  fi
else
  missing_tool lintian "the .deb's policy"
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vabrix ] || fail "Package is '$(field Package)', expected vabrix"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)', expected sound"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' ||
  fail "Maintainer '$(field Maintainer)' is not 'name <address>'"
depends=$(field Depends)
for library in libsdl2 libpng libstdc++6 libc6; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
pass "control: vabrix $version, $(field Architecture), section $(field Section), maintainer $(field Maintainer), depends on: $depends"

# The files, under /usr: programs in /usr/bin, each with its manual page in section 1.
dpkg -x "$deb" "$work/root" || { fail "dpkg -x $deb"; exit 1; }
usr=$work/root/usr
app=$(cd "$usr/share/applications" 2> /dev/null && ls *.desktop 2> /dev/null | head -1)
app=${app%.desktop}
for file in bin/vabrix-intro bin/vabrix-render bin/vabrix-play share/man/man1/vabrix-intro.1.gz \
            share/man/man1/vabrix-render.1.gz share/man/man1/vabrix-play.1.gz \
            share/doc/vabrix/copyright \
            share/doc/vabrix/changelog.gz share/doc/vabrix/README.md \
            "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml"; do
  [ -f "$usr/$file" ] || fail "the package has no /usr/$file"
done
programs=()
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  programs+=("$name")
  [ -x "$program" ] || { fail "/usr/bin/$name is not executable"; continue; }
  [ -f "$usr/share/man/man1/$name.1.gz" ] || fail "/usr/bin/$name has no manual page in section 1"
  missing=$(ldd "$program" 2>&1 | grep 'not found')
  [ -z "$missing" ] || fail "$name lacks libraries: $missing"
  # Installed programs find nothing of the build tree.
  paths=$(readelf -d "$program" 2> /dev/null | grep 'RPATH\|RUNPATH')
  [ -z "$paths" ] || fail "$name carries a library path: $paths"
  # Debian's hardening: position-independent, relocations read-only and bound at start-up,
  # the stack protector and fortified library calls.
  # (readelf's output goes to a file first: grep -q ending a pipe early fails it under pipefail)
  hardening=()
  readelf -hdlW --dyn-syms "$program" > "$work/readelf.txt" 2>&1
  grep -q 'Type: *DYN' "$work/readelf.txt" || hardening+=("not position-independent")
  grep -q 'BIND_NOW' "$work/readelf.txt" || hardening+=("no BIND_NOW")
  grep -q 'GNU_RELRO' "$work/readelf.txt" || hardening+=("no RELRO")
  grep -q '__stack_chk_fail' "$work/readelf.txt" || hardening+=("no stack protector")
  grep -q '__[a-z]*_chk@' "$work/readelf.txt" || hardening+=("no fortified calls")
  [ ${#hardening[@]} -eq 0 ] || fail "$name is not hardened: ${hardening[*]}"
done
[ -z "$(ls "$usr/games" 2> /dev/null)" ] || fail "a package of section sound holds /usr/games: $(ls "$usr/games")"
pass "programs: ${programs[*]} (hardened: PIE, BIND_NOW, RELRO, stack protector, fortified calls)"

# The copyright file (machine-readable, the licence as Expat) and the changelog of this version.
copyright=$usr/share/doc/vabrix/copyright
if head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
   grep -q '^License: Expat' "$copyright" && grep -q 'Permission is hereby granted' "$copyright"; then
  pass "the copyright file holds the licence in Debian's format"
else
  fail "the copyright file is not the licence in Debian's format: $(head -3 "$copyright")"
fi
zcat "$usr/share/doc/vabrix/changelog.gz" > "$work/changelog" 2> /dev/null
if command -v dpkg-parsechangelog > /dev/null; then
  logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
  maintainer=$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer 2>&1)
else
  logged=$(sed -n '1s/^vabrix (\(.*\)).*/\1/p' "$work/changelog")
  maintainer=$(field Maintainer)
fi
if [ "$logged" = "$version" ] && [ "$maintainer" = "$(field Maintainer)" ]; then
  pass "the changelog's entry is version $version by $maintainer"
else
  fail "the changelog names version '$logged' by '$maintainer': $(head -5 "$work/changelog")"
fi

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

# The manual pages render without warnings. Every tool's page (all but the intro's, whose
# options are the -h box's) names every option of its --help, and every page names every
# environment variable that the README's table says its program reads.
before=$failures
for page in "$usr"/share/man/man*/*.gz; do
  name=$(basename "$page" .gz)
  if ! zcat "$page" | groff -man -Tutf8 -ww -z 2> "$work/groff.log" || [ -s "$work/groff.log" ]; then
    fail "$name does not render cleanly: $(head -3 "$work/groff.log")"
  fi
  zcat "$page" | groff -man -Tascii -P-cbou 2> /dev/null | sed 's/  */ /g' > "$work/$name.txt"
done
for program in "${programs[@]}"; do
  [ "$program" = vabrix-intro ] && continue
  "$usr/bin/$program" --help > "$work/$program.help" 2>&1 || fail "$program --help failed"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/$program.help" | sort -u); do
    grep -q -- "$option" "$work/$program.1.txt" 2> /dev/null || fail "$program(1) does not mention $option"
  done
done
python3 - "$usr/share/doc/vabrix/README.md" "$work" "${programs[@]}" > "$work/variables.txt" <<'PY'
import re, sys
readme, work, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
readme_text = open(readme, encoding="utf-8").read()
section = readme_text.split("## Environment variables", 1)[1].split("\n## ", 1)[0]
missing = []
for row in section.splitlines():
    cells = [c.strip() for c in row.strip().strip("|").split("|")]
    if len(cells) < 3 or not cells[0].startswith("`"):
        continue
    variables = re.findall(r"`([A-Z][A-Z0-9_]*)`", cells[0])
    readers = set(re.findall(r"`([a-z][a-z0-9-]*)`", cells[1]))
    for program in sorted(readers & set(programs)):
        page = open(f"{work}/{program}.1.txt", encoding="utf-8", errors="replace").read()
        for variable in variables:
            status = "listed" if variable in page else "MISSING"
            print(f"{status} {program} {variable}")
PY
grep '^MISSING' "$work/variables.txt" | while read -r _ program variable; do
  echo "FAIL: $program(1) does not list $variable, which the README says it reads"
done
grep -q '^MISSING' "$work/variables.txt" && failures=$((failures + 1))
grep -q '^listed' "$work/variables.txt" || fail "no environment variable of the README's table was found for the programs"
[ $failures -gt $before ] ||
  pass "the manual pages render, name every option and the README's $(grep -c '^listed' "$work/variables.txt") variable listings"

# The menu entry: it validates, its icon is in the hicolor theme at every usual size, and its
# command starts the intro full screen (under Xvfb, then ESC ends it).
desktop=$usr/share/applications/$app.desktop
metainfo=$usr/share/metainfo/$app.metainfo.xml
if command -v desktop-file-validate > /dev/null; then
  if desktop-file-validate "$desktop" > "$work/desktop.log" 2>&1 && [ ! -s "$work/desktop.log" ]; then
    pass "desktop-file-validate $app.desktop reports nothing"
  else
    fail "desktop-file-validate: $(cat "$work/desktop.log")"
  fi
else
  missing_tool desktop-file-validate "the desktop entry"
fi
if command -v appstreamcli > /dev/null; then
  if appstreamcli validate --no-net --pedantic "$metainfo" > "$work/appstream.log" 2>&1; then
    pass "appstreamcli validate --no-net --pedantic: $(tail -1 "$work/appstream.log")"
  else
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
  fi
else
  missing_tool appstreamcli "the AppStream metainfo"
fi
python3 - "$desktop" "$metainfo" "$usr" <<'PY' || failures=$((failures + 1))
import re, struct, sys
import xml.etree.ElementTree as ET
desktop, metainfo, usr = sys.argv[1:]
entry = dict(line.split("=", 1) for line in open(desktop, encoding="utf-8").read().splitlines()
             if "=" in line and not line.startswith("#"))
bad = []
icon = entry.get("Icon", "")
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = f"{usr}/share/icons/hicolor/{size}x{size}/apps/{icon}.png"
    try:
        head = open(path, "rb").read(26)
    except OSError:
        bad.append(f"no {size}x{size} icon {icon}.png")
        continue
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (size, size):
        bad.append(f"{path} is not a {size}x{size} PNG file")
component = ET.parse(metainfo).getroot()
if component.findtext("launchable") != desktop.rsplit("/", 1)[1]:
    bad.append("the metainfo's launchable is not the desktop entry")
captions = [s.findtext("caption") for s in component.iter("screenshot")]
if not captions or not all(captions):
    bad.append(f"screenshots without captions: {captions}")
if len(component.find("description")) == 0:
    bad.append("the metainfo has no description")
if bad:
    print("FAIL: " + "; ".join(bad))
    sys.exit(1)
print(f"ok: icon {icon} at 8 sizes; metainfo with a description and {len(captions)} captioned screenshots")
PY
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
command=${exec_line%% *}
arguments=${exec_line#"$command"}
case "$command" in
  /*) command_path=$work/root$command ;;
  *) command_path=$(PATH=$usr/bin command -v "$command") ;;
esac
if [ -z "$command_path" ] || [ ! -x "$command_path" ]; then
  fail "the menu entry runs '$exec_line', which is not a program of the package"
elif ! command -v xvfb-run > /dev/null || ! command -v xdotool > /dev/null; then
  missing_tool "xvfb-run or xdotool" "the menu entry's command"
else
  cat > "$work/exec.sh" <<'INNER'
set -u
work=$1; shift
SDL_AUDIODRIVER=dummy "$@" > "$work/exec.log" 2>&1 &
pid=$!
wid=""
for _ in $(seq 1 75); do
  sleep 0.2
  kill -0 "$pid" 2> /dev/null || break
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2> /dev/null | tail -n 1)
  [ -n "$wid" ] && break
done
[ -n "$wid" ] || { echo "no window titled 'Vabrix Intro' within 15 s"; kill "$pid" 2> /dev/null; exit 1; }
# The window may be made again while the display is set up: let it settle, then take the one
# that is there now (and again, should it go away before the key reaches it).
sleep 1.5
for _ in 1 2 3; do
  wid=$(xdotool search --onlyvisible --name '^Vabrix Intro$' 2> /dev/null | tail -n 1)
  [ -n "$wid" ] && xwininfo -id "$wid" > "$work/exec-window.txt" 2>&1 &&
    xdotool key --window "$wid" Escape 2> /dev/null && break
  sleep 0.5
done
for _ in $(seq 1 50); do
  kill -0 "$pid" 2> /dev/null || { wait "$pid"; echo "ended with status $?"; exit 0; }
  sleep 0.1
done
echo "still running 5 s after ESC"
kill -9 "$pid"
exit 1
INNER
  # shellcheck disable=SC2086  # the entry's arguments, split as the desktop splits them
  if xvfb-run -a -s "-screen 0 640x480x24" bash "$work/exec.sh" "$work" "$command_path" $arguments \
       > "$work/exec.out" 2>&1 &&
     grep -q 'Width: 640' "$work/exec-window.txt" && grep -q 'Height: 480' "$work/exec-window.txt"; then
    pass "the menu entry's command ($exec_line) took the 640x480 screen, ESC ended it ($(tail -1 "$work/exec.out"))"
  else
    fail "the menu entry's command ($exec_line): $(cat "$work/exec.out") $(head -3 "$work/exec.log" 2> /dev/null)"
  fi
fi

# The .tar.gz: the same files as the .deb under its top folder, and LICENSE.
tgz=$(ls "$packages"/vabrix-"$version"-*.tar.gz 2> /dev/null | head -1)
if [ -z "$tgz" ]; then
  fail "no vabrix-$version-*.tar.gz beside the .deb"
else
  tar -tzf "$tgz" | grep -v '/$' | sed 's,^[^/]*/,,' | sort > "$work/tgz.txt"
  (cd "$usr" && find . -type f | sed 's,^\./,,' | sort) > "$work/deb.txt"
  if ! diff "$work/deb.txt" "$work/tgz.txt" > "$work/tgz.diff"; then
    extra=$(grep '^>' "$work/tgz.diff" | sed 's/^> //' | tr '\n' ' ')
    if grep -q '^<' "$work/tgz.diff" || [ "$extra" != "share/doc/vabrix/LICENSE " ]; then
      fail "$tgz differs from the .deb: $(tr '\n' ' ' < "$work/tgz.diff")"
    fi
  fi
  grep -qx 'share/doc/vabrix/LICENSE' "$work/tgz.txt" || fail "$tgz has no share/doc/vabrix/LICENSE"
  pass "$(basename "$tgz") holds the .deb's $(wc -l < "$work/deb.txt") files and LICENSE"
fi

# The .zip for Windows, when the win32 preset made it: the exe with its icon and a version
# resource that names the version; README.txt and LICENSE.txt with Windows line ends.
zip=$(ls "$win32_packages"/vabrix-"$version"-win32.zip 2> /dev/null | head -1)
if [ -z "$zip" ]; then
  echo "note: no vabrix-$version-win32.zip in $win32_packages: not checked"
else
  mkdir -p "$work/zip"
  if python3 - "$zip" "$work/zip" "$version" <<'PY'
import sys, zipfile
path, out, version = sys.argv[1:]
z = zipfile.ZipFile(path)
names = {n.split("/", 1)[-1]: n for n in z.namelist()}
print("zip:", " ".join(sorted(names)))
bad = []
if set(names) != {"vabrix-intro.exe", "README.txt", "LICENSE.txt"}:
    bad.append(f"holds {sorted(names)}, not vabrix-intro.exe, README.txt and LICENSE.txt")
else:
    exe = z.read(names["vabrix-intro.exe"])
    open(f"{out}/vabrix-intro.exe", "wb").write(exe)
    if exe[:2] != b"MZ":
        bad.append("vabrix-intro.exe is not a Windows program")
    for text in ("README.txt", "LICENSE.txt"):
        data = z.read(names[text])
        if data.count(b"\n") == 0 or data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
            bad.append(f"{text} does not have Windows line ends throughout")
    readme = z.read(names["README.txt"]).decode("ascii", "replace")
    for needed in ("ESC", "SPACE", "Alt-F4", "-nos", "-nok", "-h", "MIT licence", "LICENSE.txt",
                   f"Vabrix {version}"):
        if needed not in readme:
            bad.append(f"README.txt does not mention {needed}")
    if b"MIT License" not in z.read(names["LICENSE.txt"]):
        bad.append("LICENSE.txt is not the licence")
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
PY
  then
    pass "$(basename "$zip") holds vabrix-intro.exe, README.txt and LICENSE.txt (Windows line ends)"
  else
    failures=$((failures + 1))
  fi
  exe=$work/zip/vabrix-intro.exe
  if [ ! -f "$exe" ]; then
    :
  elif ! command -v wrestool > /dev/null; then
    missing_tool wrestool "the exe's version resource"
  else
    wrestool -l "$exe" > "$work/resources.txt" 2>&1
    grep -q -- '--type=14 --name=200 ' "$work/resources.txt" || fail "the exe has no icon group 200: $(cat "$work/resources.txt")"
    wrestool -x --raw --type=16 "$exe" > "$work/version.res" 2> /dev/null
    if python3 - "$work/version.res" "$version" <<'PY'
import re, struct, sys
data, version = open(sys.argv[1], "rb").read(), sys.argv[2]
bad = []
at = data.find(struct.pack("<I", 0xFEEF04BD))
numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
if at < 0:
    bad.append("no fixed file information")
else:
    fms, fls, pms, pls = struct.unpack("<IIII", data[at + 8:at + 24])
    for what, ms, ls in (("file", fms, fls), ("product", pms, pls)):
        got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        if got != numbers:
            bad.append(f"the fixed {what} version is {got}, expected {numbers}")
text = data.decode("utf-16-le", "replace")
strings = dict(re.findall(r"(CompanyName|FileDescription|FileVersion|InternalName|LegalCopyright|"
                          r"OriginalFilename|ProductName|ProductVersion)\x00+([^\x00]+)", text))
expected = {"ProductName": "Vabrix", "FileVersion": version, "ProductVersion": version,
            "OriginalFilename": "vabrix-intro.exe"}
for key, value in expected.items():
    if strings.get(key) != value:
        bad.append(f"{key} is {strings.get(key)!r}, expected {value!r}")
if not strings.get("FileDescription"):
    bad.append("no FileDescription")
if not re.match(r"Copyright \(c\) \d{4}.* The Vabrix team$", strings.get("LegalCopyright", "")):
    bad.append(f"LegalCopyright is {strings.get('LegalCopyright')!r}")
for b in bad:
    print("FAIL: the exe's version resource: " + b)
print("version resource: " + "; ".join(f"{k}={v}" for k, v in sorted(strings.items())))
sys.exit(1 if bad else 0)
PY
    then
      pass "the exe's version resource names Vabrix $version, its description and copyright, beside icon 200"
    else
      failures=$((failures + 1))
    fi
  fi
fi

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
