# Sourced by the benchmark scripts with their arguments (DIR [postings ...]) after
# setting root: whole processes timed in pairs on large installations.
#   instalacao N          the installation of N postings under DIR (built the first
#                         time by build-large.sh, kept for later runs)
#   mede CMD...           prints "cpu wall" (user+system and wall seconds) of one run
#   pares NAME A B        runs the shell commands A and B in turn RUNS times (default
#                         5) after a warm-up of each; prints both medians and the
#                         median of the pair-by-pair ratios (A over B)
# Sets build, dir, scales (default 10^5, 10^6, 3x10^6), runs and tmp (removed on
# exit). On a shared machine read the CPU ratios: wall time waits for other processes.

build=${SIOPE_BUILD_DIR:-$root/build}
dir=${1:?directory}
shift
scales=("$@")
[[ ${#scales[@]} -eq 0 ]] && scales=(100000 1000000 3000000)
runs=${RUNS:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "not a number of runs: $runs" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instalacao() {
  [[ $1 =~ ^[0-9]+$ ]] || { echo "not a number of postings: $1" >&2; exit 2; }
  local inst=$dir/s$1/ZELT_8
  [[ -f $inst/ZELT.INI ]] || SIOPE_BUILD_DIR=$build "$root/scripts/build-large.sh" "$dir/s$1" "$1" >&2
  echo "$inst"
}

mede() {
  /usr/bin/time -f '%U %S %e' -o "$tmp/t" "$@" >/dev/null 2>&1 </dev/null || true
  awk '{printf "%.3f %.3f\n", $1 + $2, $3}' "$tmp/t"
}

pares() {
  local nome=$1 a=$2 b=$3
  mede bash -c "$a" >/dev/null; mede bash -c "$b" >/dev/null  # warm-up: the files in the page cache
  : >"$tmp/p"
  for ((i = 0; i < runs; i++)); do
    echo "$(mede bash -c "$a") $(mede bash -c "$b")" >>"$tmp/p"
  done
  python3 - "$nome" "$tmp/p" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[2]) if l.strip()]
m = lambda k: statistics.median(r[k] for r in rows)
q = lambda i, j: statistics.median(r[i] / r[j] for r in rows if r[j] > 0)
print(f"  {sys.argv[1]:<14} ours cpu {m(0):7.3f} s wall {m(1):7.3f} s | floor cpu {m(2):7.3f} s wall {m(3):7.3f} s"
      f" | ratio cpu {q(0, 2):.2f}x wall {q(1, 3):.2f}x")
PY
}
