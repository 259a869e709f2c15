#!/usr/bin/env bash
# The comparative reports and the desktop start-up against their floors, as whole
# processes at 10^5, 10^6 and 3x10^6 postings: each installation is built once
# under DIR (kept for later runs); each pair runs in turn RUNS times (default 5)
# and the figures are medians of the user+system CPU time and of the wall time,
# with the median of the pair-by-pair ratios. On a shared machine read the CPU
# ratios: wall time waits for other processes.
#   despesa: twelve levels over the year to PDF   vs  SELECT * FROM DESPESA_NIVEL in isql
#   receita: every level over the year to PDF     vs  SELECT * FROM RECEITA_NIVEL in isql
#   start-up: siope to its main window and out    vs  a bare Qt window, and that window
#             after both databases were opened (bench_inicio)
#   bench-relatorios.sh DIR [scale ...]     (RUNS in the environment)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench-pares.sh" "$@"

cli=$build/src/cli/siope-cli
for n in "${scales[@]}"; do
  inst=$(instalacao "$n")
  db=$inst/CIDADES/PORTO_ALVORADA/ARQ2019/ZELT2019.FDB
  comum="--instalacao $inst --usuario MASTER --codigo 0001 --de 01/01/2019 --ate 31/12/2019"
  niveis=""
  for v in Entidade Orgão Unidade Função SubFunção Programa Proj.Atividade Categoria Grupo Modalidade Elemento Ficha; do
    niveis+=" --nivel $v"
  done
  niveisR=""
  for v in ENTIDADE N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N11; do niveisR+=" --nivel $v"; done
  echo "== $n postings ($runs runs each, in turn)"
  pares despesa "$cli despesa $comum $niveis --pdf $tmp/D.pdf" \
    "echo \"SELECT * FROM DESPESA_NIVEL('2019-01-01', '2019-12-31');\" | isql-fb -q -ch UTF8 $db"
  pares receita "$cli receita $comum $niveisR --pdf $tmp/R.pdf" \
    "echo \"SELECT * FROM RECEITA_NIVEL('2019-01-01', '2019-12-31');\" | isql-fb -q -ch UTF8 $db"
done
echo "== start-up"
"$build/bench/bench_inicio" "$dir/s${scales[0]}/ZELT_8" $((runs * 3))
