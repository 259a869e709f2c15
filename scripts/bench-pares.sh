# Sourced by the benchmark scripts: whole processes timed in pairs.
#   mede CMD...           prints "cpu wall" (user+system and wall seconds) of one run
#   pares NAME A B        runs the shell commands A and B in turn RUNS times after a
#                         warm-up of each; prints both medians and the median of the
#                         pair-by-pair ratios (A over B)
# The caller sets runs and tmp (a private folder). On a shared machine read the CPU
# ratios: wall time waits for other processes.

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
