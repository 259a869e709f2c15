#!/usr/bin/env bash
# The generation benchmark at 10^5, 10^6 and 3x10^6 postings: builds each
# installation once under DIR (kept for later runs), then prints bench_generation's
# figures for a sixth-bimester consolidated run and a second-bimester run of one
# entity, each next to its own floor.
#   bench-generation.sh DIR [scale ...]     (scales default: 100000 1000000 3000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
dir=${1:?directory}
shift
scales=("$@")
[[ ${#scales[@]} -eq 0 ]] && scales=(100000 1000000 3000000)
for n in "${scales[@]}"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "not a number of postings: $n" >&2; exit 2; }
  inst=$dir/s$n/ZELT_8
  [[ -f $inst/ZELT.INI ]] || SIOPE_BUILD_DIR=$build "$root/scripts/build-large.sh" "$dir/s$n" "$n"
  echo "== $n postings"
  "$build/bench/bench_generation" "$inst"
  "$build/bench/bench_generation" "$inst" --bimestre 2 --entidade 2
done
