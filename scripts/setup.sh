#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for Vabrix, then configures and builds.
#   scripts/setup.sh [--windows] [--no-build] [PRESET...]
#   (presets: default sanitize tsan nosimd fuzz win32 web; --no-build only installs)
# Packages are installed with apt-get only when missing, so a second run is quick.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0
build=1
presets=()
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    --no-build) build=0 ;;
    -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) presets+=("$arg") ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(default)
for p in "${presets[@]}"; do [ "$p" = win32 ] && windows=1; done
web=0
for p in "${presets[@]}"; do [ "$p" = web ] && web=1; done

# Build tools and libraries, the packaging tools (the .deb's library dependencies are found with
# file and dpkg-shlibdeps; groff checks the manual pages), plus what the end-to-end tests drive
# the real programs with (Xorg's dummy video driver gives displays faster than 60 Hz).
packages=(build-essential cmake ninja-build g++ clang lld libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev
          file dpkg-dev groff-base
          xvfb xauth xdotool imagemagick x11-utils ffmpeg sox python3
          xserver-xorg-video-dummy)
windows_packages=(g++-mingw-w64-i686 wine wine32:i386 wine64 pulseaudio)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "$windows" = 1 ]; then
  # Wine runs the 32-bit program only on x86-64, through the i386 architecture; elsewhere only
  # the cross compiler is installed (the build works, the Wine smoke test skips itself).
  if [ "$(dpkg --print-architecture)" = amd64 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      "${sudo_cmd[@]}" dpkg --add-architecture i386
      missing+=(--update-needed)
    fi
  else
    echo "setup: $(dpkg --print-architecture) machine: Wine is not installed, only the cross compiler"
    windows_packages=(g++-mingw-w64-i686)
  fi
  for p in "${windows_packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
fi
# The browser page: the WebAssembly toolchain, and the browser and node for its tests.
if [ "$web" = 1 ]; then
  # By command: node may come with its own npm from elsewhere, which Debian's npm conflicts with.
  for p in emcc:emscripten chromium:chromium node:nodejs npm:npm; do
    command -v "${p%%:*}" >/dev/null || missing+=("${p#*:}")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  pkgs=()
  for p in "${missing[@]}"; do [ "$p" = --update-needed ] || pkgs+=("$p"); done
  echo "setup: installing ${pkgs[*]:-nothing (package lists only)}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  if [ ${#pkgs[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends \
      "${pkgs[@]}" >/dev/null
  fi
fi

# The page tests' browser driver, pinned by tests/web/package-lock.json.
if [ "$web" = 1 ] && [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi

[ "$build" = 1 ] || exit 0
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
