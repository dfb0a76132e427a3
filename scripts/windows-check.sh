#!/usr/bin/env bash
# Checks the Windows build under wine64, on an Xvfb display of its own:
#   - the installer installs silently into a wine prefix of its own, with its Start menu entry;
#   - the three installed programs start: kolvex-sim.exe prints its LISTENING line on a free
#     loopback port, kolvex-cli.exe reads the simulated sensor's identity from it, and the
#     window comes up and keeps running; kolvex-sim.exe --pty says Windows has none;
#   - with a test build (KOLVEX_WINDOWS_TESTS=1 scripts/windows.sh), the core and sim tiers of
#     the cross-built tests under wine, the sim tier against kolvex-sim.exe.
# Usage: scripts/windows-check.sh [INSTALLER]   (default: the newest one windows.sh made)
# Prints the time of each step; the exit status is 0 when every check passed.
set -euo pipefail
# Everything runs on one X display: wine's desktop process, started by the first program of a
# wine server, keeps the display it found then (none: no window can show later).
if [ -z "${KOLVEX_CHECK_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  export KOLVEX_CHECK_DISPLAY=1
  exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
cache="${KOLVEX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvex-windows}"
installer="${1:-$(ls -t "$cache"/kolvex-dodid-*-setup.exe 2>/dev/null | head -1)}"
[ -f "$installer" ] || {
  echo "windows-check.sh: no installer; run scripts/windows.sh first" >&2
  exit 1
}
wine="$(command -v wine64 || command -v wine)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$cache/wine-check"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d)"
failures=0
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step_started=0
step() {
  local now
  now="$(date +%s)"
  [ "$step_started" != 0 ] && echo "   ($((now - step_started)) s)"
  step_started="$now"
  [ $# -gt 0 ] && echo "== $*"
  return 0
}
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

step "a fresh wine prefix"
rm -rf "$WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
# One wine server for every program below (stopped on exit): without it each start, each test
# among them, boots the prefix again.
"$wineserver" -p

step "silent install"
# wine returns when the installer has ended (with the persistent server, waiting for the
# server to end would wait for ever).
timeout 300 "$wine" "$installer" /S >/dev/null 2>&1 || true
dir="$WINEPREFIX/drive_c/Program Files/KOLVEX-Dodid"
for program in kolvex-dodid.exe kolvex-cli.exe kolvex-sim.exe uninstall.exe; do
  check "installed $program" test -f "$dir/$program"
done
check "Start menu entry" test -f \
  "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KOLVEX-Dodid/KOLVEX-Dodid.lnk"

step "kolvex-sim.exe and kolvex-cli.exe info"
mkfifo "$work/sim-in"
# The simulator reads its control lines from the fifo, held open here until it should quit.
"$wine" "$dir/kolvex-sim.exe" --tcp 127.0.0.1:0 --eeprom 'C:\kolvex-check-eeprom.bin' \
  <"$work/sim-in" >"$work/sim-out" 2>"$work/sim-err" &
sim_pid=$!
exec 7>"$work/sim-in"
for _ in $(seq 1 300); do
  grep -q '^LISTENING' "$work/sim-out" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
listening="$(grep -m1 '^LISTENING' "$work/sim-out" || true)"
echo "   $listening"
check "kolvex-sim.exe listens on a free loopback port" \
  grep -Eq '^LISTENING tcp 127\.0\.0\.1 [1-9][0-9]*$' <<<"$listening"
port="${listening##* }"
if [ -n "$port" ]; then
  timeout 120 "$wine" "$dir/kolvex-cli.exe" --tcp "127.0.0.1:$port" info >"$work/info" 2>&1 &&
    info_status=0 || info_status=$?
  sed 's/^/   /' "$work/info"
  check "kolvex-cli.exe info exits 0" test "$info_status" = 0
  check "kolvex-cli.exe info prints the simulated sensor's firmware text" grep -q "(simulated)" "$work/info"
fi
echo quit >&7
exec 7>&-
sim_status=0
for _ in $(seq 1 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
wait "$sim_pid" || sim_status=$?
sim_pid=""
check "kolvex-sim.exe ends with status 0 on quit" test "$sim_status" = 0

pty_status=0
timeout 60 "$wine" "$dir/kolvex-sim.exe" --pty </dev/null >"$work/pty-out" 2>"$work/pty-err" ||
  pty_status=$?
sed 's/^/   /' "$work/pty-err"
check "kolvex-sim.exe --pty: exit status 1" test "$pty_status" = 1
check "kolvex-sim.exe --pty: says why" grep -q 'pseudo-terminals' "$work/pty-err"

step "the window"
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  shot="$cache/windows-check-window.png"
  rm -f "$shot"
  "$wine" "$dir/kolvex-dodid.exe" --home 'C:\kolvex-check-home' >"$work/window" 2>&1 &
  # The main window must appear with its title (not an error box), then a screenshot of it.
  window_status=1
  for _ in $(seq 1 240); do
    if xdotool search --name '^KOLVEX-Dodid V1\.1$' >/dev/null 2>&1; then
      window_status=0
      sleep 2
      break
    fi
    sleep 0.5
  done
  if [ "$window_status" != 0 ]; then
    for w in $(xdotool search --name . 2>/dev/null); do
      echo "   window: $(xdotool getwindowname "$w")"
    done
  fi
  command -v import >/dev/null && import -window root "$shot" && echo "   screenshot: $shot"
  check "kolvex-dodid.exe shows its main window" test "$window_status" = 0
  # The window stays open until the end: stopping the wine server here and starting another
  # left the next program waiting on the prefix (the tests' first one timed out).
else
  echo "   (no X display (xvfb-run) or no xdotool: skipped)"
fi

tests="${KOLVEX_WINDOWS_BUILD:-$cache/build}"
if grep -q '^KOLVEX_TESTS:BOOL=ON' "$tests/CMakeCache.txt" 2>/dev/null; then
  for tier in core sim; do
    step "the $tier tier (cross-built tests under wine)"
    KOLVEX_WINEPREFIX="$WINEPREFIX" ctest --test-dir "$tests" -L "$tier" --timeout 300 \
      >"$work/ctest-$tier" 2>&1 && tier_status=0 || tier_status=$?
    sed -n '/tests passed/,$p' "$work/ctest-$tier" | sed 's/^/   /'
    check "the $tier tier passes" test "$tier_status" = 0
  done
fi
step
[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
[ "$failures" = 0 ]
