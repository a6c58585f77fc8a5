#!/usr/bin/env bash
# Sets up and builds the default and win32 presets, then makes the packages with CPack:
#   build/default/packages/vabrix_VERSION_ARCH.deb and vabrix-VERSION-Linux-ARCH.tar.gz
#   build/win32/packages/vabrix-VERSION-win32.zip (vabrix-intro.exe, README.txt, LICENSE.txt)
# and lists them with their SHA-256 sums. Usage: scripts/package.sh [--reproducible]
# --reproducible: then builds the committed tree (HEAD, exported to another folder) once more
# from scratch and checks that it gives the same bytes, package by package. When the working
# tree differs from HEAD, or build/ was built through a compiler cache (which can hand the
# compiler relative file names), HEAD is built twice (two exports) and the two are compared.
set -euo pipefail
cd "$(dirname "$0")/.."
reproducible=0
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --reproducible) reproducible=1 ;;
  "") ;;
  *) echo "package: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac

# make_packages TREE: builds what the packages hold in TREE's default and win32 presets (all of
# the presets when FULL=1) and runs CPack; prints the packages made, one a line.
make_packages() {
  local tree=$1 preset dir file
  for preset in default win32; do
    dir=$tree/build/$preset
    if [ "${FULL:-0}" = 0 ]; then
      echo "package: building the $preset preset's packaged files in $tree" >&2
      (cd "$tree" && cmake --preset "$preset" > /dev/null &&
        cmake --build --preset "$preset" --target vabrix_package_files > "$dir.log" 2>&1) ||
        { tail -30 "$dir.log" >&2; echo "package: the $preset build in $tree failed" >&2; return 1; }
    fi
    rm -rf "$dir/packages"
    (cd "$dir" && TZ=UTC cpack --config CPackConfig.cmake > cpack.log 2>&1) ||
      { cat "$dir/cpack.log" >&2; echo "package: cpack failed in $dir" >&2; return 1; }
    for file in "$dir"/packages/*.deb "$dir"/packages/*.tar.gz "$dir"/packages/*.zip; do
      [ -f "$file" ] && echo "$file"
    done
  done
}

scripts/setup.sh default win32
made=()
mapfile -t made < <(FULL=1 make_packages "$PWD")
[ ${#made[@]} -eq 3 ] || { echo "package: expected 3 packages, made ${#made[@]}: ${made[*]}" >&2; exit 1; }
for file in "${made[@]}"; do
  printf 'package: %s (%s bytes, sha256 %s)\n' "$file" "$(stat -c %s "$file")" \
    "$(sha256sum "$file" | cut -d' ' -f1)"
done
[ "$reproducible" = 1 ] || exit 0

# Reproducibility: the same commit built again from a clean tree in another folder (another
# path, a fresh build folder, no compiler cache) must give the same bytes.
epoch=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH=$epoch
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
work=$(mktemp -d "${TMPDIR:-/tmp}/vabrix-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
export_head() {
  mkdir -p "$1"
  git archive --format=tar HEAD | tar -x -C "$1"
}
reference=("${made[@]}")
reference_root=$PWD
why=""
[ -z "$(git status --porcelain)" ] || why="the working tree differs from HEAD"
grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=.' build/default/CMakeCache.txt build/win32/CMakeCache.txt &&
  why="build/ was built through a compiler cache"
if [ -n "$why" ]; then
  echo "package: $why: building HEAD twice to compare"
  export_head "$work/first/vabrix"
  mapfile -t reference < <(make_packages "$work/first/vabrix")
  reference_root=$work/first/vabrix
fi
export_head "$work/second/another-folder/vabrix"
start=$SECONDS
mapfile -t again < <(make_packages "$work/second/another-folder/vabrix")
echo "package: rebuilt HEAD ($(git rev-parse --short HEAD), SOURCE_DATE_EPOCH=$epoch) from scratch in $((SECONDS - start)) s"
[ ${#again[@]} -eq ${#reference[@]} ] ||
  { echo "package: the second build made ${#again[@]} packages, the first ${#reference[@]}" >&2; exit 1; }

# members PACKAGE: the package's members with their SHA-256 sums, one a line, to show what differs.
members() {
  python3 - "$1" <<'PY'
import hashlib, io, subprocess, sys, tarfile, zipfile
path = sys.argv[1]
def show(name, data):
    print(name, hashlib.sha256(data).hexdigest())
if path.endswith(".zip"):
    z = zipfile.ZipFile(path)
    for i in z.infolist():
        show(i.filename, z.read(i))
else:
    if path.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True).stdout
        t = tarfile.open(fileobj=io.BytesIO(data))
    else:
        t = tarfile.open(path)
    for m in t.getmembers():
        show(m.name, t.extractfile(m).read() if m.isfile() else str(m.mode).encode())
PY
}

failures=0
for i in "${!reference[@]}"; do
  first=${reference[$i]}
  second=${again[$i]}
  name=${first#"$reference_root"/}
  one=$(sha256sum "$first" | cut -d' ' -f1)
  two=$(sha256sum "$second" | cut -d' ' -f1)
  if [ "$one" = "$two" ]; then
    echo "reproducible: $name sha256 $one"
  else
    echo "NOT REPRODUCIBLE: $name: sha256 $one, again $two; members that differ:"
    diff <(members "$first") <(members "$second") | sed "s/^/  /" | head -20 || true
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || { echo "package: $failures package(s) differ between two builds of HEAD" >&2; exit 1; }
echo "package: two builds of HEAD gave the same ${#reference[@]} packages, byte for byte"
