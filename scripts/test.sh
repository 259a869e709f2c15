#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test, then a short
# fuzz smoke run (each target 30,000 inputs from a fixed seed, in its own clang build;
# SIOPE_SKIP_FUZZ=1 leaves it out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 1800
if [[ "${SIOPE_SKIP_FUZZ:-0}" != 1 ]]; then
  # A fixed seed and number of runs: the smoke run is the same on every machine.
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} FUZZ_SEED=${FUZZ_SEED:-1} FUZZ_RUNS=${FUZZ_RUNS:-30000} FUZZ_JOBS=$(nproc) \
    FUZZ_BUILD_DIR=${SIOPE_FUZZ_BUILD_DIR:-$root/build-fuzz} FUZZ_FINDINGS="$build/fuzz-findings" \
    "$root/tools/fuzz/run.sh"
fi
