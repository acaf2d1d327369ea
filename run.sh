#!/usr/bin/env bash
# Runs the job-list program against the bundled test server with the
# demonstration world, in a private folder of its own:
#   ./run.sh [BUILD_DIR]
# Without a build folder (or QUILLET_BUILD_DIR), a release tree is built in
# build-release first (the missing Debian packages are installed as for
# ./test.sh).  The folder holds the settings (registry), the installation
# root with the help book, the application data and the server's databases;
# it is removed at the end unless QUILLET_DEMO_DIR names it.  The test
# server listens on a free block of ports, which the port offset setting
# tells the program; the demo login and its password (random, or
# ZAV_TESTSERVER_DEMO_PASSWORD) are printed.  The server stops when the
# program ends; the program's result is this script's.
#   QUILLET_ARGS     switches for the program (for example /lang:useng)
#   QUILLET_PROGRAM  another program file to start in place of quillet
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

build=${1:-${QUILLET_BUILD_DIR:-}}
if [[ -z "$build" ]]; then
  tools/install-packages.sh
  build=build-release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target Quillet testserver quillet_demo_setup quillet_help
fi
build=$(cd "$build" && pwd)
program=${QUILLET_PROGRAM:-$build/joblist/quillet}
for f in "$program" "$build/testserver/testserver" "$build/joblist/quillet_demo_setup" \
         "$build/joblist/help/QUILLET.HLP"; do
  if [[ ! -e "$f" ]]; then
    echo "run.sh: $f is missing: build the tree first (./run.sh without a folder builds one)" >&2
    exit 2
  fi
done
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: the program needs a display (DISPLAY is not set)" >&2
  exit 2
fi

keep=${QUILLET_DEMO_DIR:+1}
demo=${QUILLET_DEMO_DIR:-$(mktemp -d /tmp/quillet-demo.XXXXXX)}
mkdir -p "$demo"/{registry,root/APPLICATIONS,appdata,db,run}
# The machine settings there count only while nobody else may write them.
chmod 700 "$demo" "$demo/run" "$demo/registry"
cp -r "$build/joblist/help/." "$demo/root/APPLICATIONS/"
export ORVANTA_REGISTRY_DIR="$demo/registry" ORVANTA_ROOT="$demo/root" APPDATA="$demo/appdata"
export XDG_RUNTIME_DIR="$demo/run"

password=${ZAV_TESTSERVER_DEMO_PASSWORD:-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')}
# The workstation's NTLM identity for packet privacy (the server accepts it
# and nothing in clear text), and the poller's RPC-over-HTTP identity, as an
# installation writes them: files readable by their owner only.
( umask 077
  echo "demo-ws:$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')" >"$demo/rpc_identity"
  echo "MORVALEPT" >"$demo/rpc_http_identity" )
export ORVANTA_RPC_IDENTITY_FILE="$demo/rpc_identity" ORVANTA_RPC_HTTP_IDENTITY_FILE="$demo/rpc_http_identity"
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  [[ -z "$keep" ]] && rm -rf "$demo"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A block of the endpoint table's ports that nothing else uses: a server that
# cannot listen on one of them ends at once, and another block is tried.  The
# server refuses a check-in from a session it did not open, as a server does
# that was restarted: the program then logs on again by itself, and its
# database pool takes the new session.
offset=""
for attempt in $(seq 1 20); do
  try=$((20000 + RANDOM % 30000))
  rm -rf "$demo/db" && mkdir -p "$demo/db"
  ZAV_TESTSERVER_DEMO_PASSWORD="$password" "$build/testserver/testserver" --port-offset "$try" \
    --db-dir "$demo/db" --seed demo --ntlm-credentials "$demo/rpc_identity" --require-privacy \
    >"$demo/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 300); do
    if grep -qx ready "$demo/server.log"; then offset=$try; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$offset" ]] && break
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
done
if [[ -z "$offset" ]]; then
  echo "run.sh: the test server did not start:" >&2
  cat "$demo/server.log" >&2
  exit 1
fi

# The demonstration's packager key, made with minisign: its public key is
# the installation's trusted upgrade key, so only files signed with it are
# installed (the demonstration's server offers no package of its own).
minisign -G -W -f -p "$demo/upgrade.pub" -s "$demo/upgrade.key" >/dev/null
trusted_key=$(sed -n 2p "$demo/upgrade.pub")

# The desktop's programs for downloaded audio ("Play"), notes ("Open") and
# printed lists ("Print", the print spooler's lp where it is installed).
player=""
for p in pw-play paplay aplay; do
  if command -v "$p" >/dev/null; then player=$(command -v "$p"); break; fi
done
viewer=$(command -v xdg-open || true)
printer=$(command -v lp || true)
"$build/joblist/quillet_demo_setup" --port-offset "$offset" --login demo --trusted-key "$trusted_key" \
  ${player:+--player "$player"} ${viewer:+--viewer "$viewer"} ${printer:+--printer "$printer"}

echo "Test server on 127.0.0.1, ports shifted by $offset; settings in $demo"
echo "Log on as: demo   password: $password"
set +e
# shellcheck disable=SC2086
"$program" ${QUILLET_ARGS:-}
result=$?
set -e
echo "The program ended ($result); the test server stops."
exit "$result"
