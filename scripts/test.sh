#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite with CTest; then builds it a second time with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and runs it again there; then
# fuzzes every reader of outside input for a bounded time under the same sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
bash scripts/sanitize.sh
bash scripts/fuzz.sh
