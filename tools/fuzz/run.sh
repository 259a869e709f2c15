#!/bin/sh
# Builds the libFuzzer targets (clang, the main project with -DSIOPE_FUZZ=ON) and
# runs each for FUZZ_SECONDS (default 300). Exits non-zero when a target crashes,
# leaks memory past the limit or hangs.
# Usage: tools/fuzz/run.sh [packet|filter|layout|report|report_layout]...
#   FUZZ_BUILD_DIR (build-fuzz), FUZZ_JOBS (2), FUZZ_FINDINGS (tools/fuzz/findings),
#   FUZZ_SEED and FUZZ_RUNS (a repeatable run)
# Seeds are tools/fuzz/seeds/<target>; a crash found here belongs there as a
# regress-* file, which test_packet_seeds replays in the normal test run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-300}
findings=${FUZZ_FINDINGS:-$here/findings}
targets=${*:-packet filter layout report report_layout}

command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang libclang-rt-dev)" >&2; exit 1; }
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$root" -B "$build" -DSIOPE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
# Qt seeds its hashes at random; a fixed seed keeps a repeatable run repeatable.
export QT_HASH_SEED=0
status=0
for t in $targets; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    # Large enough for the hostile shapes (deep nesting, wide rows, long version
    # chains) that small inputs cannot reach.
    case $t in
        packet) maxlen=1048576 ;;
        layout|report) maxlen=262144 ;;
        # The hostile seeds (a date format of 400,000 characters) are up to 800 KB.
        report_layout) maxlen=1048576 ;;
        *) maxlen=8192 ;;
    esac
    dict=""
    # The report stream also starts from the stored samples of the built-in layouts.
    extra=""
    [ "$t" = report ] && extra="$root/tests/reports/layouts"
    [ "$t" = report_layout ] && extra="$root/tests/reports/layouts"
    dictname=$t
    [ "$t" = report_layout ] && dictname=report
    [ -f "$here/$dictname.dict" ] && dict="-dict=$here/$dictname.dict"
    echo "== fuzz_$t for ${seconds}s"
    # FUZZ_SEED and FUZZ_RUNS make a run repeatable (the smoke run of the tests): the
    # same seed walks the same inputs, and a cap on the runs keeps a faster machine
    # from going further than the run that passed.
    log="$findings/fuzz_$t.log"
    if ! "$build/tools/fuzz/fuzz_$t" "$corpus" "$here/seeds/$t" $extra $dict -max_len=$maxlen -max_total_time="$seconds" \
        ${FUZZ_SEED:+-seed=$FUZZ_SEED} ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/$t-" -print_final_stats=1 >"$log" 2>&1; then
        status=1
        failed="${failed:-} $t"
    fi
    cat "$log"
done
# A summary last: a run's log is long and often only its end is kept.
echo "== fuzz summary"
for t in $targets; do
    log="$findings/fuzz_$t.log"
    case " ${failed:-} " in
        *" $t "*)
            echo "fuzz_$t: FAILED"
            grep -E "runtime error|ERROR:|SUMMARY:|^ *#[0-9]+ 0x|Test unit written|^Base64:" "$log" | grep -v -E "in fuzzer::|in main |in __libc|in _start" | head -n 25
            ;;
        *) echo "fuzz_$t: ok, $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)" ;;
    esac
done
exit $status
