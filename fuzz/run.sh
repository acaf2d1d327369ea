#!/usr/bin/env bash
# Builds the fuzz targets (every fuzz/<name>_fuzz.cpp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build folder,
# then runs each for the given number of seconds on its seeds
# (fuzz/corpus/<name>/) and the inputs that once failed
# (fuzz/regressions/<name>/).  New inputs the fuzzer finds go to
# <build>/fuzz-work/<name>/, crashes to <build>/fuzz-artifacts/.
#
#   fuzz/run.sh [seconds] [name...]     (default 10 seconds, every target)
#
# ZAV_FUZZ_SEED (libFuzzer's random seed), ZAV_FUZZ_BUILD_DIR (default build-fuzz), ZAV_FUZZ_PARALLEL (targets run at
# once, default 4) and ZAV_JOBS (build jobs) change the defaults.  Fails when
# a target does not build or finds a failure, except for a target whose
# known findings wait in fuzz/regressions-open/<name>/ (reported as "open").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}
[[ $# -gt 0 ]] && shift
build=${ZAV_FUZZ_BUILD_DIR:-build-fuzz}
parallel=${ZAV_FUZZ_PARALLEL:-4}

names=("$@")
if ((${#names[@]} == 0)); then
  for f in fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    names+=("${n%_fuzz}")
  done
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DZAV_SANITIZE=ON -DZAV_FUZZ=ON -DZAV_TESTS=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
programs=()
for n in "${names[@]}"; do programs+=("${n}_fuzz"); done
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target "${programs[@]}"

mkdir -p "$build/fuzz-work" "$build/fuzz-artifacts" "$build/fuzz-logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local n=$1
  local work="$build/fuzz-work/$n"
  mkdir -p "$work"
  local dirs=("$work")
  [[ -d "fuzz/corpus/$n" ]] && dirs+=("fuzz/corpus/$n")
  [[ -d "fuzz/regressions/$n" ]] && dirs+=("fuzz/regressions/$n")
  local rc=0
  # ZAV_FUZZ_SEED fixes libFuzzer's random seed, so that a short pass
  # repeats the same inputs from run to run.
  local seed=()
  [[ -n "${ZAV_FUZZ_SEED:-}" ]] && seed=(-seed="$ZAV_FUZZ_SEED")
  # The target's home, settings and run-time folders are its own, in the
  # temporary folder: nothing it writes reaches the user's.
  local home
  home=$(mktemp -d "${TMPDIR:-/tmp}/zav-fuzz-home-XXXXXX")
  mkdir -p "$home/run" && chmod 0700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_STATE_HOME=$home/.local/state APPDATA=$home/.local/share XDG_RUNTIME_DIR=$home/run \
    ORVANTA_REGISTRY_DIR=$home/registry ORVANTA_SYSLOG_SOCKET=$home/log \
    nice "$build/fuzz/${n}_fuzz" "${seed[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
    -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/$build/fuzz-artifacts/$n-" \
    "${dirs[@]}" >"$build/fuzz-logs/$n.log" 2>&1 || rc=$?
  rm -rf "$home"
  echo "$rc" >"$build/fuzz-logs/$n.status"
}

declare -A status
for n in "${names[@]}"; do
  rm -f "$build/fuzz-logs/$n.status"
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_one "$n" &
done
wait
failed=0
for n in "${names[@]}"; do
  if [[ $(cat "$build/fuzz-logs/$n.status" 2>/dev/null) == 0 ]]; then
    status[$n]=ok
  elif [[ -d "fuzz/regressions-open/$n" ]]; then
    status[$n]=open  # a known finding still to be mended (fuzz/regressions-open/README)
  else
    status[$n]=FAILED
    failed=1
  fi
done

for n in "${names[@]}"; do
  log="$build/fuzz-logs/$n.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  printf '%-20s %-6s %12s executions in %ss\n' "$n" "${status[$n]}" "${execs:-?}" "$seconds"
  if [[ ${status[$n]} != ok ]]; then
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20 || tail -20 "$log"
  fi
done
exit $failed
