#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer and the sanitizers, in the sanitizer build
# (build-asan/, or KOLVEX_ASAN_DIR; see scripts/sanitize.sh), and runs each for FUZZ_SECONDS
# (default 20), one per processor at a time, from its seeds in fuzz/seeds/<target>/ plus the
# corpus it has grown in earlier runs (<build>/corpus/<target>/). Fails on any finding; the reproducer is left in
# <build>/findings/. FUZZ_TARGETS limits the run to the named targets. Skipped without clang.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
dir="${KOLVEX_ASAN_DIR:-build-asan}"
seconds=${FUZZ_SECONDS:-20}
bash scripts/sanitize.sh --build-only fuzz_all
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# The executables only: the folder also holds the targets' generated-code folders.
names=${FUZZ_TARGETS:-$(find "$dir/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)}
# One target per processor at a time.
fuzz_one() {
  local name=$1 t="$dir/fuzz/$1" corpus="$dir/corpus/$1" seeds=()
  [ -x "$t" ] || { echo "fuzz: no target $name"; return 1; }
  mkdir -p "$corpus" "$dir/findings"
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  "$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$name-" "$corpus" "${seeds[@]}" \
    >"$dir/$name.log" 2>&1 || { tail -60 "$dir/$name.log"; echo "fuzz: $name FAILED"; return 1; }
  echo "fuzz: $name for ${seconds}s: $(grep -E '^stat::number_of_executed_units' "$dir/$name.log" | sed 's/.*: //') runs"
}
export -f fuzz_one
export dir seconds
# shellcheck disable=SC2086
printf '%s\n' $names | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one {}'
echo "fuzz: $(printf '%s\n' $names | wc -l) targets clean"
