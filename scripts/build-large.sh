#!/usr/bin/env bash
# Builds a large municipality for benchmarks, laid out as an installation:
#   DIR/ZELT_8/ZELT.INI, DIR/ZELT_8/CIDADES/PORTO_ALVORADA/ARQ2019/ZELT2019.FDB (postings),
#   .../ARQ2020/ZELT2020.FDB (budget), DIR/ZELT_8/TABDEF (PCASP database, layout files)
#   build-large.sh DIR [postings=1000000] [seed=7]
set -euo pipefail
# isql reads its input through the locale: a plain "C" locale drops accented letters.
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
dir=${1:?directory}
postings=${2:-1000000}
seed=${3:-7}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
inst=$dir/ZELT_8
city=$inst/CIDADES/PORTO_ALVORADA
rm -rf "$inst"
mkdir -p "$city/ARQ2019" "$city/ARQ2020" "$inst/TABDEF"
for year in 2019 2020; do
  db="$city/ARQ$year/ZELT$year.FDB"
  start=$(date +%s.%N)
  "$root/database/mkdb.sh" year "$db" >/dev/null
  isql-fb -q -b -ch UTF8 "$db" < "$root/database/demo/demo_common.sql"
  extra=()
  [[ $year == 2020 ]] && extra=(--sem-lancamentos)
  [[ -n ${SIOPE_GERADOR_VARIADO:-} ]] && extra+=(--variado)
  "$build/src/tools/siope-gerador" --banco "$db" --ano "$year" --lancamentos "$postings" --semente "$seed" "${extra[@]}" >/dev/null
  end=$(date +%s.%N)
  printf 'ZELT%s.FDB built in %.1f s (%s MB)\n' "$year" "$(awk "BEGIN{print $end - $start}")" "$(du -m "$db" | cut -f1)"
done
"$root/database/mkdb.sh" pcasp "$inst/TABDEF/TCE_PCASP.FDB" >/dev/null
"$build/src/siope/siope-layout" "$root/database/demo/layouts/receita.csv" "$inst/TABDEF/SIOPE_RECEITA_2016.XML" >/dev/null
"$build/src/siope/siope-layout" "$root/database/demo/layouts/despesa.csv" "$inst/TABDEF/SIOPE_DESPESA_2017.XML" >/dev/null
printf '[ZELT]\r\nAno=2019\r\nServidor=\r\nCaminho_Base_Dados=%s/\r\nTERMINAL_SERVICES=N\r\n' "$city" > "$inst/ZELT.INI"
echo "installation: $inst"
