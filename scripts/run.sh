#!/usr/bin/env bash
# Builds everything and starts what exists so far. The program itself is not built yet:
# this command builds the libraries and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "KOLVEX-Dodid: the program is not built yet; the libraries and tests are in build/."
