#!/usr/bin/env bash
# Configures and builds the project into build/ (Release with debug info). KOLVEX_BUILD_DIR and
# KOLVEX_BUILD_TYPE name another build folder and type (run.sh uses the same folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KOLVEX_BUILD_DIR:-build}"
bash scripts/setup.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${KOLVEX_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
