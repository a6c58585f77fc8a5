#!/usr/bin/env bash
# Builds everything and runs every test: the playback threading tests under ThreadSanitizer, the
# unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and last the whole suite of the
# default build, with the end-to-end tests of the real programs under Xvfb (and Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

scripts/setup.sh default sanitize tsan win32 fuzz
for t in build/fuzz/fuzz/*_fuzz; do "$t" -runs=0 fuzz/regressions; done
ctest --preset tsan --no-tests=ignore
ctest --preset sanitize
ctest --preset default -LE web
# The browser page: its build, then its test in headless chromium.
scripts/setup.sh web
ctest --preset default -L web
