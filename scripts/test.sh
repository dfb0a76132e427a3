#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite with CTest, then fuzzes the parsers of outside
# input for a bounded time under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
bash scripts/fuzz.sh
