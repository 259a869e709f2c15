#!/usr/bin/env bash
# Builds the demo installation from nothing:
#   DIR/ZELT_8/ZELT.INI                                   configuration (installation folder)
#   DIR/ZELT_8/CIDADES/VILA_SERENA/ARQ2019/ZELT2019.FDB   fiscal year 2019
#   DIR/ZELT_8/CIDADES/VILA_SERENA/ARQ2020/ZELT2020.FDB   the next year's budget
#   DIR/ZELT_8/TABDEF/TCE_PCASP.FDB and the SIOPE layout files
# Usage: build-demo.sh [DIR]   (default: ./demo)
set -euo pipefail
# isql reads its input through the locale: a plain "C" locale drops accented letters.
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
dir=${1:-$root/demo}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
inst=$dir/ZELT_8
city=$inst/CIDADES/VILA_SERENA
demo=$root/database/demo

rm -rf "$inst"
mkdir -p "$city/ARQ2019" "$city/ARQ2020" "$inst/TABDEF"

for year in 2019 2020; do
  db=$city/ARQ$year/ZELT$year.FDB
  "$root/database/mkdb.sh" year "$db" >/dev/null
  cat "$demo/demo_common.sql" "$demo/demo_lines.sql" "$demo/demo_$year.sql" | isql-fb -q -b -ch UTF8 "$db"
done
"$root/database/mkdb.sh" pcasp "$inst/TABDEF/TCE_PCASP.FDB" >/dev/null

cat > "$inst/ZELT.INI" <<INI
[ZELT]
Ano=2019
DLL=
Servidor=
SO_Servidor=LINUX
Caminho_Base_Dados=$city/
TERMINAL_SERVICES=N
INI

# The steps below need the programs of the build. The test fixture (which sets
# SIOPE_BUILD_DIR) must not quietly make a demo without the SIOPE tables and the
# restricted users: the tests would then fail far from the cause.
layout=$build/src/siope/siope-layout
if [[ -n ${SIOPE_BUILD_DIR:-} ]]; then
  for tool in "$layout" "$build/src/shell/siope_cifra_usuario"; do
    if [[ ! -x $tool ]]; then
      echo "build-demo: $tool is missing; build the targets siope-layout and siope_cifra_usuario first" >&2
      exit 1
    fi
  done
fi
if [[ -x $layout && -f $demo/layouts/receita.csv ]]; then
  "$layout" "$demo/layouts/receita.csv" "$inst/TABDEF/SIOPE_RECEITA_2016.XML" >/dev/null
  "$layout" "$demo/layouts/despesa.csv" "$inst/TABDEF/SIOPE_DESPESA_2017.XML" >/dev/null
fi
# Restricted users: ANA (code 0002) sees the education entities 1 and 4, BRUNO
# (code 0003) only the chamber. PERMISSAO keeps the user code enciphered.
cifra=$build/src/shell/siope_cifra_usuario
if [[ -x $cifra ]]; then
  sql() { printf '%s' "$1" | sed "s/'/''/g"; }
  ana=$(sql "$("$cifra" --instalacao "$inst" 0002)")
  bruno=$(sql "$("$cifra" --instalacao "$inst" 0003)")
  for year in 2019 2020; do
    isql-fb -q -b -ch UTF8 "$city/ARQ$year/ZELT$year.FDB" <<SQL
INSERT INTO PERMISSAO (CODIGO, MODULO, OPCAO, INC, ALT, EXC) VALUES ('$ana', 'CONTAS_ENT', '1', 'S', 'S', 'S');
INSERT INTO PERMISSAO (CODIGO, MODULO, OPCAO, INC, ALT, EXC) VALUES ('$ana', 'CONTAS_ENT', '4', 'S', 'S', 'S');
INSERT INTO PERMISSAO (CODIGO, MODULO, OPCAO, INC, ALT, EXC) VALUES ('$bruno', 'CONTAS_ENT', '2', 'S', 'N', 'N');
COMMIT;
SQL
  done
fi
echo "demo installation: $inst"
