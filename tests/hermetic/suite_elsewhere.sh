#!/usr/bin/env bash
# The whole suite twice more, each time in a mount namespace of its own (run
# as root), against the results of the run before it (its JUnit file):
#  installed  /var/lib/orvanta/registry/HKLM.db holds what an installed
#             workstation may hold (a server address, AllowPlainRpc = 1, a
#             trusted upgrade key...): every test ends as it did without it;
#  fresh      an overlay over /var/lib and a fresh HOME: every test ends as
#             before, and afterwards the overlay's upper layer holds nothing
#             under orvanta and the home nothing of the program's (the
#             toolkit's own files aside).
# Usage: suite_elsewhere.sh BUILD_DIR RESULTS.xml [ctest arguments...]
# The tests run with the TMPDIR, DISPLAY and sanitizer options given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${1:-} == --inside ]]; then
  # In the namespace: the world `kind`, then the suite.
  kind=$2 build=$3 scratch=$4 junit=$5
  shift 5
  mount --make-rprivate /
  mkdir -p "$scratch/upper" "$scratch/work"
  mount -t overlay overlay -o "lowerdir=/var/lib,upperdir=$scratch/upper,workdir=$scratch/work" /var/lib
  if [[ $kind == installed ]]; then
    # Whatever the host holds there gives way to the planted settings.
    rm -rf /var/lib/orvanta
    mkdir -p /var/lib/orvanta/registry
    chmod 0755 /var/lib/orvanta /var/lib/orvanta/registry
    ORVANTA_REGISTRY_DIR=/var/lib/orvanta/registry "$build/tests/hermetic/plant_machine_settings"
    unset ORVANTA_REGISTRY_DIR
  else
    mkdir -p "$scratch/home"
    export HOME=$scratch/home
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME APPDATA ORVANTA_REGISTRY_DIR
  fi
  cd "$build"
  status=0
  ctest --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 300 --output-junit "$junit" "$@" \
    >"$scratch/ctest.log" 2>&1 || status=$?
  tail -n 5 "$scratch/ctest.log"
  if [[ $kind == fresh ]]; then
    # What the run left in the view of /var/lib and in the home.
    find "$scratch/upper" -ipath '*orvanta*' >"$scratch/upper-left.txt"
    find "$scratch/home" \( -ipath '*orvanta*' -o -name 'GeneralLog*' -o -name 'HK*.db*' \) >"$scratch/home-left.txt"
  fi
  exit "$status"
fi

build=$(cd "$1" && pwd)
before=$2
shift 2
if [[ $(id -u) -ne 0 ]]; then
  echo "suite_elsewhere.sh: the suite's runs in worlds of their own need root (a mount namespace); not run" >&2
  exit 0
fi
base=$(mktemp -d "${TMPDIR:-/tmp}/zav-suite-elsewhere-XXXXXX")
failed=0
for kind in installed fresh; do
  scratch=$base/$kind
  mkdir -p "$scratch"
  echo "== the suite on a machine: $kind"
  status=0
  unshare --mount -- "$here/suite_elsewhere.sh" --inside "$kind" "$build" "$scratch" "$scratch/results.xml" "$@" ||
    status=$?
  if ! python3 "$here/same_results.py" "$before" "$scratch/results.xml"; then
    echo "suite_elsewhere.sh: on the $kind machine the results differ (ctest ended with $status);" \
      "its output is in $scratch/ctest.log:" >&2
    grep -E '^[0-9]+% tests passed|Failed|\*\*\*' "$scratch/ctest.log" | head -n 60 >&2 || true
    failed=1
  fi
  if [[ $kind == fresh ]]; then
    if [[ -s $scratch/upper-left.txt ]]; then
      echo "suite_elsewhere.sh: the run wrote under /var/lib/orvanta:" >&2
      cat "$scratch/upper-left.txt" >&2
      failed=1
    fi
    if [[ -s $scratch/home-left.txt ]]; then
      echo "suite_elsewhere.sh: the run wrote the program's files in the fresh home:" >&2
      cat "$scratch/home-left.txt" >&2
      failed=1
    fi
  fi
done
exit "$failed"
