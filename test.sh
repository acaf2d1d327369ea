#!/usr/bin/env bash
# Installs what the build needs (Debian packages, only the missing ones),
# links each layer on its own, configures and builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
# Arguments are passed to ctest (for example: ./test.sh -L registry).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/install-packages.sh

# The layer check (a full run of the suite only): the layers alone, each a
# shared library linked with --no-undefined against only the layers and
# libraries it names, in a build folder of its own (unoptimised, no
# sanitizers, no debug information: it only has to link).  A layer that
# calls what it does not link fails here.
if (($# == 0)); then
  layers=${ZAV_LAYER_BUILD_DIR:-build-layers}
  cmake -S . -B "$layers" -G Ninja -DZAV_LAYER_CHECK=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0
  cmake --build "$layers" -j "${ZAV_JOBS:-$(nproc)}" --target zav_layers
fi

build=${ZAV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=ON -DZAV_TESTS=ON
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}"

# The run's temporary folder: the tests' folders lie in it (among them each
# test program's identity folder, with the test password), and it goes at
# the end of the run however the run ends, so a test killed before its own
# clean-up (its time-out, an interrupted run) leaves nothing behind.
run_tmp=$(mktemp -d)
trap 'rm -rf "$run_tmp"' EXIT
# Other users pass through it as through /tmp (a test drops to "nobody" in
# a folder of its own in it); only its owner lists it.
chmod 0711 "$run_tmp"
export TMPDIR=$run_tmp
# What a test starts dies with it: once the tests have ended, no program of
# the build runs any more (a killed one within a few seconds): none whose
# file lies in a build folder or in the run's folder (the installations the
# tests make), the job-list program, the watcher, the demonstration programs
# and the test server among them; and every test program that ended removed
# its identity folder.
programs_of_the_build() {
  local exe path pid folder
  for exe in /proc/[0-9]*/exe; do
    path=$(readlink "$exe" 2>/dev/null) || continue
    pid=${exe#/proc/}
    pid=${pid%/exe}
    for folder in "$@"; do
      if [[ $path == "$folder"/* ]]; then
        echo "$pid:$path"
        break
      fi
    done
  done
}
check_nothing_left() {
  local left=() i
  for ((i = 0; i < 50; i++)); do
    mapfile -t left < <(programs_of_the_build "$@" "$run_tmp")
    ((${#left[@]} == 0)) && break
    sleep 0.1
  done
  if ((${#left[@]} > 0)); then
    echo "test.sh: programs of the build outlived their tests: ${left[*]}" >&2
    return 1
  fi
  if compgen -G "$run_tmp/zav-identity-*" >/dev/null; then
    echo "test.sh: identity folders left behind:" "$run_tmp"/zav-identity-* >&2
    return 1
  fi
}
# The machine's and the user's folders of the program are as they were
# before the run: every entry, its type, mode, owner and bytes.
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
host_folders=(/var/lib/orvanta "$config_home/orvanta" "$data_home/Orvanta")
host_state() {
  local folder
  for folder in "${host_folders[@]}"; do
    if [[ ! -e $folder && ! -L $folder ]]; then
      echo "absent $folder"
      continue
    fi
    find "$folder" -printf '%p %y %m %u:%g\n' | LC_ALL=C sort
    find "$folder" -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
  done
}
host_before=$(host_state)
check_host_unchanged() {
  local now
  now=$(host_state)
  if [[ $now != "$host_before" ]]; then
    echo "test.sh: the run changed the program's folders of the machine or the user:" >&2
    diff <(echo "$host_before") <(echo "$now") >&2 || true
    return 1
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# Window tests need a display: without one, the tests run under a virtual one.
runner=()
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# Each test runs once: a test that fails fails the run.
"${runner[@]}" ctest --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 300 \
  --output-junit "$run_tmp/results.xml" "$@"
build_folder=$(realpath .)
check_nothing_left "$build_folder"
check_host_unchanged
# The suite twice more (a full run only): on a machine where the program is
# installed with settings, and with a view of /var/lib and a fresh home of
# its own; every test ends as it did here (tests/hermetic/suite_elsewhere.sh).
if (($# == 0)); then
  "${runner[@]}" "$root/tests/hermetic/suite_elsewhere.sh" . "$run_tmp/results.xml"
  check_nothing_left "$build_folder"
  check_host_unchanged
fi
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
  check_nothing_left "$build_folder" "$(realpath "$tsan")"
  check_host_unchanged
fi
# The short fuzz pass (a full run of the suite only): every fuzz target
# built with clang and run for a few seconds on its seeds; then Patchwell
# linked in that build.
if (($# == 0)); then
  cd "$root" && ZAV_FUZZ_SEED=${ZAV_FUZZ_SEED:-1} fuzz/run.sh "${ZAV_FUZZ_SECONDS:-10}"
  check_host_unchanged
  # Patchwell is linked with --no-undefined: with clang its sanitizer
  # runtime must be the shared one.
  cmake --build "${ZAV_FUZZ_BUILD_DIR:-build-fuzz}" -j "${ZAV_JOBS:-$(nproc)}" --target Patchwell
fi
