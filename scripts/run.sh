#!/usr/bin/env bash
# Sets up and builds everything, then starts KOLVEX-Dodid connected to a simulated sensor that
# this script starts beside it on a free loopback port. The simulator is stopped again when
# the program ends. The program keeps its files (panel settings, parameter files, records) in
# demo/, and the simulated sensor its EEPROM there too.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build_dir="${KOLVEX_BUILD_DIR:-build}"

bash scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "KOLVEX-Dodid is a desktop program and no display is set (DISPLAY, WAYLAND_DISPLAY)." >&2
  echo "Start it from a desktop session, or under a virtual display:" >&2
  echo "    xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

demo="$root/demo"
mkdir -p "$demo"
sim_out="$(mktemp)"
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$sim_out"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

# --pace: the simulator answers at the sensor's line rate (115200 baud), so the live charts
# move as they do beside a real sensor (about 200 frames a second) instead of as fast as the
# loopback allows. Tests and benchmarks start it unpaced.
"$build_dir/sim/kolvex-sim" --tcp 127.0.0.1:0 --pace --eeprom "$demo/sensor-eeprom.bin" \
  </dev/null >"$sim_out" &
sim_pid=$!

# First line: "LISTENING tcp 127.0.0.1 <port>". Wait for it at most 10 s.
port=""
for _ in $(seq 100); do
  read -r word _proto _host port_field <"$sim_out" || true
  if [ "${word:-}" = "LISTENING" ]; then
    port="$port_field"
    break
  fi
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The simulated sensor did not start (see the messages above)." >&2
  exit 1
fi
echo "Simulated sensor listening on 127.0.0.1:$port"

status=0
"$build_dir/src/app/kolvex-dodid" --home "$demo" --tcp "127.0.0.1:$port" || status=$?
exit "$status"
