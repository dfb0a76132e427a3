#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (KOLVEX_ASAN_DIR names another folder) and runs the whole test suite there.
# Any report ends the process that made it, so the test fails. Leak checking is off: Qt keeps
# process-lifetime allocations that it never frees.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${KOLVEX_ASAN_DIR:-build-asan}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVEX_SANITIZE=ON \
  -DKOLVEX_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The sanitizers slow every test down: allow each twice the normal time.
(cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
