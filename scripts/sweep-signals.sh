#!/usr/bin/env bash
# The signal sweep at full size: siope-cli gerar and despesa, each RUNS times
# (default 200) with SIGINT or SIGTERM at a random moment of its first second, on a
# private copy of the demo installation. Prints how the runs ended; exits non-zero
# when any ended otherwise than with 130/143 and its files as its message says
# (or before the moment came, or by the signal itself before main).
#   sweep-signals.sh [RUNS] [SEED]
# Needs the targets siope-cli, siope, test_sinais, siope-layout and siope_cifra_usuario.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
runs=${1:-200}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "not a number of runs: $runs" >&2; exit 2; }
data=$build/testdata
export FIREBIRD_LOCK=$build/fblock SIOPE_SOURCE_DIR=$root SIOPE_TEST_DATA_DIR=$data \
       QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 SIOPE_VARREDURA_RODADAS=$runs
[[ -n ${2:-} ]] && export SIOPE_VARREDURA_SEMENTE=$2
[[ -f $data/demo/ZELT_8/ZELT.INI ]] || SIOPE_BUILD_DIR=$build "$root/scripts/build-demo.sh" "$data/demo" >/dev/null
exec "$build/tests/generation/test_sinais" --gtest_filter='Sinais.Varredura*'
