#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, builds the demo installation and runs
# the main job on it (embedded Firebird, no server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
demo=${SIOPE_DEMO_DIR:-$root/demo}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/build-demo.sh" "$demo"
inst=$demo/ZELT_8
if [[ -x $build/src/cli/siope-cli ]]; then
  out=$demo/SIOPE_6_BIMESTRE_2019.csv
  "$build/src/cli/siope-cli" gerar --instalacao "$inst" --usuario MASTER --codigo 0001 \
      --bimestre 6 --saida "$out" --nao-importadas sim --relatorios "$demo/relatorios"
  echo "CSV: $out"
  echo "Arquivos intermediários: $inst/CIDADES/VILA_SERENA/ARQ2019/"
  echo "Relatórios (PDF): $demo/relatorios/"
else
  "$build/bench/bench_procedures" "$inst/CIDADES/VILA_SERENA/ARQ2019/ZELT2019.FDB" 2019
fi
