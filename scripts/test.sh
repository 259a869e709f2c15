#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test, then a short
# fuzz smoke run (each target FUZZ_SECONDS, default 25, in its own clang build;
# SIOPE_SKIP_FUZZ=1 leaves it out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 1800
if [[ "${SIOPE_SKIP_FUZZ:-0}" != 1 ]]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-25} FUZZ_JOBS=$(nproc) \
    FUZZ_BUILD_DIR=${SIOPE_FUZZ_BUILD_DIR:-$root/build-fuzz} FUZZ_FINDINGS="$build/fuzz-findings" \
    "$root/tools/fuzz/run.sh"
fi
