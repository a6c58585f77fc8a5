#!/usr/bin/env bash
# Sets up and builds the default and win32 presets, then makes the packages with CPack:
#   build/default/packages/vabrix_VERSION_ARCH.deb and vabrix-VERSION-Linux-ARCH.tar.gz
#   build/win32/packages/vabrix-VERSION-win32.zip (vabrix-intro.exe, README.md, LICENSE)
# and lists them. Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "package: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac

scripts/setup.sh default win32
made=()
for preset in default win32; do
  dir=build/$preset
  rm -rf "$dir/packages"
  (cd "$dir" && cpack --config CPackConfig.cmake > cpack.log 2>&1) ||
    { cat "$dir/cpack.log" >&2; echo "package: cpack failed in $dir" >&2; exit 1; }
  for file in "$dir"/packages/*.deb "$dir"/packages/*.tar.gz "$dir"/packages/*.zip; do
    [ -f "$file" ] && made+=("$file")
  done
done
[ ${#made[@]} -eq 3 ] || { echo "package: expected 3 packages, made ${#made[@]}: ${made[*]}" >&2; exit 1; }
for file in "${made[@]}"; do
  printf 'package: %s (%s bytes)\n' "$file" "$(stat -c %s "$file")"
done
