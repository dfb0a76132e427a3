#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer and the sanitizers (build-fuzz/) and runs
# each for FUZZ_SECONDS (default 20) from its seeds in fuzz/seeds/<target>/ plus the corpus it
# has grown in earlier runs. Fails on any finding; the reproducer is left in build-fuzz/.
# FUZZ_TARGETS limits the run to the named targets. Skipped without clang.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOLVEX_FUZZ=ON -DKOLVEX_SANITIZE=ON -DKOLVEX_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# The executables only: the folder also holds the targets' generated-code folders.
names=${FUZZ_TARGETS:-$(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)}
count=0
for name in $names; do
  t="build-fuzz/fuzz/$name"
  [ -x "$t" ] || { echo "fuzz: no target $name"; exit 1; }
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus" "build-fuzz/findings"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$name-" "$corpus" "${seeds[@]}" \
    >"build-fuzz/$name.log" 2>&1 || { tail -60 "build-fuzz/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "build-fuzz/$name.log" | tail -2 || true
  count=$((count + 1))
done
echo "fuzz: $count targets clean"
