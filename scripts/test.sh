#!/usr/bin/env bash
# Builds everything and runs every test: the default build (with the end-to-end tests of the
# real programs under Xvfb), then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the playback threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

scripts/setup.sh default sanitize tsan
ctest --preset default
ctest --preset sanitize
ctest --preset tsan --no-tests=ignore
