#!/usr/bin/env bash
# Sets up, builds every configuration once and runs every test: the packages are made, the
# playback threading tests run under ThreadSanitizer, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and again with only the plain (non-SSE2) loops, and last the whole
# suite of the default build, with the end-to-end tests of the real programs under Xvfb (and
# Wine) and of the installed .deb. Every stage runs; the last line gives each stage's time,
# and the exit code is non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

summary=()
failed=()
start_all=$SECONDS

# stage NAME COMMAND...: runs one stage, timed; a failed stage is noted and the next one runs.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== test: $name"
  if "$@"; then
    summary+=("$name $((SECONDS - start))s")
  else
    summary+=("$name $((SECONDS - start))s FAILED")
    failed+=("$name")
    echo "=== test: $name FAILED"
  fi
}

build() { cmake --preset "$1" > /dev/null && cmake --build --preset "$1"; }

stage setup scripts/setup.sh --windows --no-build default web
stage build-default build default
stage build-win32 build win32
stage build-web build web
stage build-fuzz build fuzz
stage packages scripts/package.sh
# The same commit built again from scratch in another folder gives the same package bytes.
stage packages-reproducible scripts/package.sh --reproducible
stage build-tsan build tsan
stage build-sanitize build sanitize
stage build-nosimd build nosimd
# The fuzz targets replay the kept regression inputs under libFuzzer itself.
fuzz_regressions() {
  local t
  for t in build/fuzz/fuzz/*_fuzz; do "$t" -runs=0 fuzz/regressions || return 1; done
}
stage test-fuzz fuzz_regressions
stage test-tsan ctest --preset tsan --no-tests=ignore -j2
stage test-sanitize ctest --preset sanitize -j2
stage test-nosimd ctest --preset nosimd -j2
stage test-default-unit ctest --preset default -LE e2e -j2
# The end-to-end tests (the browser page's among them) one at a time: they measure frame rates
# and capture sound in real time.
stage test-default-e2e ctest --preset default -L e2e

total=$((SECONDS - start_all))
if [ ${#failed[@]} -eq 0 ]; then
  echo "test: all stages passed in ${total}s: $(IFS=,; echo "${summary[*]}" | sed 's/,/, /g')"
  exit 0
fi
echo "test: FAILED (${failed[*]}) after ${total}s: $(IFS=,; echo "${summary[*]}" | sed 's/,/, /g')"
exit 1
