#!/usr/bin/env bash
# Builds the benchmarks in a Release folder of their own, runs every one of
# them and prints one table of their figures against each one's baseline,
# with the aim of each ratio that has one and whether it was met.
# Each program prints its own report (shown as it runs, and kept in
# <folder>/bench-logs/) and one "@table" line per measure, which this script
# gathers.  Exits non-zero, naming the programs, when any of them fails.
#
#   bench/run.sh [build folder]      (default: build-bench)
#
# The two window benchmarks run under xvfb-run when there is no DISPLAY.
# JOBS sets the build's parallel jobs (default 4).
set -u

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build-bench}
jobs=${JOBS:-4}

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# name, whether it needs a display, arguments (fewer repetitions where the
# program offers them; the measures stay the same).
programs=(bench_rpc bench_wave bench_audioconv bench_remotedb bench_sqltable bench_list bench_joblist)
declare -A needs_display=([bench_list]=1 [bench_joblist]=1)
declare -A arguments=(
    [bench_rpc]="--benchmark_min_time=0.2"
    [bench_wave]="--benchmark_min_time=0.2"
    [bench_remotedb]="--benchmark_min_time=0.2"
    [bench_sqltable]="--benchmark_min_time=0.2"
)
# No program may take longer than this many seconds.
limit=${BENCH_LIMIT:-240}

echo "== configuring $build_dir (Release, benchmarks and tests, no sanitizers)"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_BENCH=ON -DZAV_TESTS=ON \
    -DZAV_SANITIZE=OFF "${launcher[@]}" >/dev/null || { echo "bench/run.sh: configuring failed" >&2; exit 1; }
echo "== building ${programs[*]}"
cmake --build "$build_dir" -j "$jobs" --target "${programs[@]}" ||
    { echo "bench/run.sh: building the benchmarks failed" >&2; exit 1; }

logs=$build_dir/bench-logs
mkdir -p "$logs"
rows=$logs/table.tsv
: >"$rows"
failed=()
for name in "${programs[@]}"; do
    exe=$build_dir/bench/$name
    # shellcheck disable=SC2206  # the arguments are words on purpose
    args=(${arguments[$name]:-})
    run=(timeout --kill-after=10 "$limit" "$exe" "${args[@]}")
    if [[ -n ${needs_display[$name]:-} && -z ${DISPLAY:-} ]]; then
        run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
    fi
    echo
    echo "== $name ${args[*]}"
    start=$SECONDS
    "${run[@]}" >"$logs/$name.txt" 2>&1
    status=$?
    grep -v '^@table' "$logs/$name.txt"
    lines=$(grep -c '^@table' "$logs/$name.txt")
    echo "-- $name: exit $status, $lines measures, $((SECONDS - start)) s"
    if ((status != 0 || lines == 0)); then
        if ((status == 124 || status == 137)); then
            failed+=("$name (over ${limit} s)")
        else
            failed+=("$name (exit $status, $lines measures)")
        fi
    fi
    grep '^@table' "$logs/$name.txt" | cut -f2- >>"$rows"
done

echo
echo "== all benchmarks (ratio = ours / baseline)"
{
    printf 'benchmark\tmeasure\tours\tbaseline\tbaseline figure\tratio\taim\n'
    cat "$rows"
} | column -t -s $'\t'

if ((${#failed[@]})); then
    echo
    echo "bench/run.sh: failed: ${failed[*]}" >&2
    exit 1
fi
exit 0
