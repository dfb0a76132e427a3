#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (KOLVEX_ASAN_DIR names another folder) and runs the whole test suite there, every
# tier; arguments go to ctest (for example -L core). `--build-only [TARGET...]` builds and stops.
# With clang (set up by scripts/setup.sh) the same build also holds the fuzz targets, so
# scripts/fuzz.sh needs no build of its own. Any sanitizer report ends the process that made
# it, so the test fails. Leak checking is off: Qt keeps process-lifetime allocations that it
# never frees.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${KOLVEX_ASAN_DIR:-build-asan}"
# Line tables are all a sanitizer report needs (file and line of every frame): -g1, not -g.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DKOLVEX_SANITIZE=ON -DKOLVEX_BENCH=OFF)
if command -v clang++ >/dev/null; then
  # Only a new folder takes the compiler; an existing one keeps the one it was made with.
  export CC=clang CXX=clang++
  options+=(-DKOLVEX_FUZZ=ON)
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
if [ "${1:-}" = "--build-only" ]; then
  shift
  cmake --build "$dir" --parallel "$(nproc)" ${1:+--target "$@"}
  exit 0
fi
cmake --build "$dir" --parallel "$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The sanitizers slow every test down: allow each twice the normal time. Most tests spend most
# of their time waiting (for the simulator, for a time-out), so two run per processor.
(cd "$dir" && ctest --output-on-failure --parallel "$(($(nproc) * 2))" --timeout 600 "$@")
