#!/usr/bin/env bash
# Builds a large municipality for benchmarks: the current year with postings and
# the next year with its budget, in DIR/ZELT<year>.FDB.
#   build-large.sh DIR [postings=1000000] [seed=7]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
dir=${1:?directory}
postings=${2:-1000000}
seed=${3:-7}
mkdir -p "$dir"
for year in 2019 2020; do
  db="$dir/ZELT$year.FDB"
  start=$(date +%s.%N)
  "$root/database/mkdb.sh" -f year "$db" >/dev/null
  isql-fb -q -b -ch UTF8 "$db" < "$root/database/demo/demo_common.sql"
  extra=()
  [[ $year == 2020 ]] && extra=(--sem-lancamentos)
  "$build/src/tools/siope-gerador" --banco "$db" --ano "$year" --lancamentos "$postings" --semente "$seed" "${extra[@]}"
  end=$(date +%s.%N)
  printf 'ZELT%s.FDB built in %.1f s (%s MB)\n' "$year" "$(awk "BEGIN{print $end - $start}")" "$(du -m "$db" | cut -f1)"
done
