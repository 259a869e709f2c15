#!/bin/sh
# Builds a fresh database file from the scripts of this folder.
#
#   mkdb.sh [-f] year  FILE.FDB   accounting database of one fiscal year
#   mkdb.sh [-f] pcasp FILE.FDB   PCASP database (TCE_PCASP.FDB)
#
#   -f   replace FILE.FDB when it exists (without it an existing file is an error)
#
# The file is created in Firebird embedded mode (no server, user SYSDBA), with
# DEFAULT CHARACTER SET WIN1252, page size 16384 and dialect 3. Any failing
# statement stops the build, removes the half-built file and exits non-zero.
#
# Environment: ISQL (default isql-fb); FIREBIRD_LOCK (default a private
# directory under ${TMPDIR:-/tmp}, so no system lock directory is needed).
# Do not build onto a file that a running server has open.
set -eu
# isql reads its input through the locale: a plain "C" locale drops accented letters.
export LC_ALL=C.UTF-8

usage() {
    echo "usage: $0 [-f] year|pcasp FILE.FDB" >&2
    exit 2
}

force=0
while getopts f opt; do
    case $opt in
        f) force=1 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || usage

kind=$1
target=$2
here=$(cd "$(dirname "$0")" && pwd)

case $kind in
    year)  scripts="accounting/01_tables.sql accounting/02_procedures.sql accounting/03_grants.sql" ;;
    pcasp) scripts="pcasp/01_pcasp.sql" ;;
    *) usage ;;
esac

for s in $scripts; do
    [ -r "$here/$s" ] || { echo "$0: missing script $here/$s" >&2; exit 1; }
done

target_dir=$(dirname "$target")
[ -d "$target_dir" ] || { echo "$0: no such directory: $target_dir" >&2; exit 1; }
# Embedded attachments resolve relative paths against the engine's idea of the
# working directory; an absolute path avoids the question.
target=$(cd "$target_dir" && pwd)/$(basename "$target")

if [ -e "$target" ]; then
    if [ "$force" -eq 1 ]; then
        rm -f "$target"
    else
        echo "$0: $target exists (use -f to replace it)" >&2
        exit 1
    fi
fi

ISQL=${ISQL:-isql-fb}
command -v "$ISQL" >/dev/null 2>&1 || { echo "$0: $ISQL not found" >&2; exit 1; }

FIREBIRD_LOCK=${FIREBIRD_LOCK:-${TMPDIR:-/tmp}/siope-fb-lock}
export FIREBIRD_LOCK
mkdir -p "$FIREBIRD_LOCK"

# The path goes into an SQL string literal: double any single quote.
literal=$(printf '%s' "$target" | sed "s/'/''/g")

created=0
cleanup() {
    if [ "$created" -eq 1 ]; then rm -f "$target"; fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

created=1
{
    printf "SET SQL DIALECT 3;\n"
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1252;\n" "$literal"
    for s in $scripts; do
        cat "$here/$s"
        printf "\n"
    done
} | "$ISQL" -q -b -ch UTF8

created=0
echo "$target"
