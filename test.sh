#!/usr/bin/env bash
# Installs what the build needs (Debian packages, only the missing ones),
# configures and builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.  Arguments are passed to
# ctest (for example: ./test.sh -L registry).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/install-packages.sh

build=${ZAV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=ON -DZAV_TESTS=ON
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# Window tests need a display: without one, the tests run under a virtual one.
runner=()
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# Each test runs once: a test that fails fails the run.
"${runner[@]}" ctest --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 300 "$@"
# The rights reloaded on one thread while another queries, once more with
# ThreadSanitizer, which sees the data races AddressSanitizer cannot (a full
# run of the suite only): that one test program, in a build folder of its
# own, against this build's testserver program.
if (($# == 0)); then
  cd "$root"
  tsan=${ZAV_TSAN_BUILD_DIR:-build-tsan}
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON -DZAV_TESTS=ON \
    -DZAV_TSAN_TESTSERVER="$(realpath "$build")/testserver/testserver"
  cmake --build "$tsan" -j "${ZAV_JOBS:-$(nproc)}" --target test_rightsclosed_threads
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} timeout 300 "$tsan/tests/rightsclosed/test_rightsclosed_threads"
fi
# The short fuzz pass (a full run of the suite only): every fuzz target
# built with clang and run for a few seconds on its seeds.
if (($# == 0)); then
  cd "$root" && ZAV_FUZZ_SEED=${ZAV_FUZZ_SEED:-1} fuzz/run.sh "${ZAV_FUZZ_SECONDS:-10}"
fi
