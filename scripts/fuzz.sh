#!/usr/bin/env bash
# Builds the Qt-free parsers with clang's libFuzzer and the sanitizers and runs every fuzz
# target for FUZZ_SECONDS (default 30, at most 60). Fails on any finding. Skipped without clang.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
seconds=${FUZZ_SECONDS:-30}
((seconds > 60)) && seconds=60
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOLVEX_PURE_ONLY=ON -DKOLVEX_FUZZ=ON -DKOLVEX_SANITIZE=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"
shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" \
    >"build-fuzz/$name.log" 2>&1 || { tail -40 "build-fuzz/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
done
echo "fuzz: ${#targets[@]} targets clean"
