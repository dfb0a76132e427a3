#!/usr/bin/env bash
# The whole check, as CI runs it (.ci/run). Sets up what is missing, then:
#  1. the plain build (build/) of the programs and benchmarks, and what only it can show: every
#     benchmark runs (briefly), and the installed layout is complete;
#  2. the sanitizer build (build-asan/, scripts/sanitize.sh) and every test tier in it;
#  3. every fuzz target for 5 s (FUZZ_SECONDS), from that same build (scripts/fuzz.sh).
# Each test runs once, under AddressSanitizer and UndefinedBehaviorSanitizer. The plain build's
# tests are a developer's quick look (scripts/build.sh, then ctest --test-dir build -L core).
# The time of each stage is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Each stage's time, printed at the end also when a stage fails.
timings=()
report() { printf '%s\n' "${timings[@]}"; }
trap report EXIT
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  timings+=("$(printf '%-18s %5d s' "$name" $((SECONDS - start)))$([ $status = 0 ] || echo ' FAILED')")
  return "$status"
}

# The programs, benchmarks and core check; the test executables are left to the sanitizer build.
plain_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  local targets
  # What "all" is made of (folders and the top folder's own targets: man pages, change log),
  # without the tests folder.
  targets=$(ninja -C build -t query all | sed -n '/^  input:/,/^  outputs:/s/^    //p' | grep -v '^tests/') || return 1
  # shellcheck disable=SC2086
  cmake --build build --parallel "$(nproc)" --target $targets
}

# Each benchmark once, as short as it goes: it must run to its end against the simulator. The
# ones that mostly wait (for a paced line, for time-outs) run beside the others.
bench_smoke() {
  local b=build/bench failed=0 pid pids=()
  export QT_QPA_PLATFORM=offscreen
  "$b/scope_bench" --rounds 1 >/dev/null & pids+=($!)
  "$b/responsiveness_bench" --rounds 1 >/dev/null & pids+=($!)
  "$b/link_bench" >/dev/null & pids+=($!)
  "$b/live_go_bench" --part history --history-rounds 1 --history-seconds 1 >/dev/null & pids+=($!)
  "$b/watch_bench" --rounds 1 --pty-frames 100 --tcp-frames 500 --sensors 5 --fleet-seconds 1 --serial-sensors 2 --serial-frames 100 >/dev/null & pids+=($!)
  "$b/teach_record_bench" --records 3000 >/dev/null || failed=1
  "$b/sim_roundtrip_bench" --benchmark_min_time=0.05 >/dev/null || failed=1
  "$b/live_go_bench" --part tcp --rounds 1 >/dev/null || failed=1
  "$b/cli_bench" --rounds 1 >/dev/null || failed=1
  "$b/recorder_bench" --part tcp --seconds 1 >/dev/null || failed=1
  "$b/analysis_bench" --lines 20000 --runs 1 >/dev/null || failed=1
  "$b/history_bench" --hours 0.01 >/dev/null || failed=1
  "$b/stats_bench" --lines 20000 --runs 1 >/dev/null || failed=1
  "$b/model_bench" --runs 1 >/dev/null || failed=1
  "$b/stats_go_bench" --runs 1 --seconds 1 >/dev/null || failed=1
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || { echo "benchmarks: a run failed"; return 1; }
  echo "benchmarks: all ran"
}

# The installed programs, logo, desktop entry, icon, the watcher's unit, the copyright and the
# man pages, and the entry names the program there.
install_check() {
  local prefix
  prefix=$(mktemp -d)
  cmake --install build --prefix "$prefix" >/dev/null || return 1
  for f in bin/kolvex-dodid bin/kolvex-cli bin/kolvex-sim share/kolvex-dodid/logoBV.bmp \
    share/applications/kolvex-dodid.desktop share/icons/hicolor/scalable/apps/kolvex-dodid.svg \
    lib/systemd/system/kolvex-watch@.service share/doc/kolvex-dodid/copyright \
    share/man/man1/kolvex-dodid.1.gz share/man/man1/kolvex-cli.1.gz; do
    [ -e "$prefix/$f" ] || { echo "install: $f missing"; return 1; }
  done
  grep -qx "Exec=$prefix/bin/kolvex-dodid" "$prefix/share/applications/kolvex-dodid.desktop" ||
    { echo "install: the desktop entry names another program"; return 1; }
  "$prefix/bin/kolvex-cli" --help >/dev/null || { echo "install: kolvex-cli does not start"; return 1; }
  rm -rf "$prefix"
  echo "install: complete"
}

stage "plain build" plain_build
stage "benchmarks" bench_smoke
stage "install" install_check
stage "sanitizer build" bash scripts/sanitize.sh --build-only
stage "tests" bash scripts/sanitize.sh
stage "fuzz" env FUZZ_SECONDS="${FUZZ_SECONDS:-5}" bash scripts/fuzz.sh
