#!/usr/bin/env bash
# The generation against its floor at 10^5, 10^6 and 3x10^6 postings; each
# installation is built once under DIR (kept for later runs).
#   whole processes, paired (RUNS runs each in turn, default 5; medians of the
#   user+system CPU and wall times and of the pair-by-pair ratios):
#     gerar:    siope-cli gerar, sixth bimester, consolidated
#               vs DESPESA_NIVEL and RECEITA_NIVEL over the year on both years'
#               databases in isql
#     receitas: the same with --sem-despesas  vs RECEITA_NIVEL on both databases
#     despesas: the same with --sem-receitas  vs DESPESA_NIVEL on both databases
#   then bench_generation's figures in one process (the run next to the floor of
#   its own period): the sixth bimester consolidated and one entity's second bimester.
#   bench-generation.sh DIR [scale ...]     (scales default: 100000 1000000 3000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench-pares.sh" "$@"

cli=$build/src/cli/siope-cli
for n in "${scales[@]}"; do
  inst=$(instalacao "$n")
  city=$inst/CIDADES/PORTO_ALVORADA
  gerar="$cli gerar --instalacao $inst --usuario MASTER --codigo 0001 --bimestre 6 --nao-importadas nao --saida $tmp/G.csv"
  # The procedures over the year, as the generation reads them, on both databases.
  piso() {
    local sql=""
    for p in "$@"; do sql+="SELECT * FROM $p('2019-01-01', '2019-12-31');"; done
    echo "for db in $city/ARQ2019/ZELT2019.FDB $city/ARQ2020/ZELT2020.FDB; do echo \"$sql\" | isql-fb -q -ch UTF8 \$db; done"
  }
  echo "== $n postings ($runs runs each, in turn)"
  pares gerar "$gerar" "$(piso DESPESA_NIVEL RECEITA_NIVEL)"
  pares receitas "$gerar --sem-despesas" "$(piso RECEITA_NIVEL)"
  pares despesas "$gerar --sem-receitas" "$(piso DESPESA_NIVEL)"
  echo "  in one process:"
  "$build/bench/bench_generation" "$inst" | sed 's/^/    /'
  "$build/bench/bench_generation" "$inst" --bimestre 2 --entidade 2 | sed 's/^/    /'
done
