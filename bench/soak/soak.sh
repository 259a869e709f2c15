#!/usr/bin/env bash
# Many users on one shared installation, through a real Firebird server that this
# script starts and stops itself on 127.0.0.1.
#   bench/soak/soak.sh INSTALLATION [--usuarios 8] [--segundos 600] [--semente 1]
# INSTALLATION is an embedded one (the demo, or scripts/build-large.sh DIR): it is
# copied, and the copy's ZELT.INI names the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${SIOPE_BUILD_DIR:-$root/build}
orig=$(cd "${1:?installation folder (…/ZELT_8)}" && pwd)
shift
work=$(mktemp -d)
cleanup() {
  "$root/scripts/fbserver.sh" stop "$work/server" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"$root/scripts/fbserver.sh" start "$work/server"
port=$(cat "$work/server/port")
cp -a "$orig" "$work/ZELT_8"
dados=$(sed -n 's/^Caminho_Base_Dados=//p' "$orig/ZELT.INI" | tr -d '\r')
dados=$work/ZELT_8${dados#"$orig"}
cat > "$work/ZELT_8/ZELT.INI" <<INI
[ZELT]
Ano=2019
Servidor=127.0.0.1/$port
SO_Servidor=LINUX
Caminho_Base_Dados=$dados
Diretorio_Servidor=$dados
TERMINAL_SERVICES=N
INI
"$build/bench/bench_soak" --instalacao "$work/ZELT_8" "$@"
