#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each fuzz target in turn.
#
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 120), growing its
#                               corpus in build/fuzz/corpus/<target>/
#   scripts/fuzz.sh --ci        each target for 20 s, for CI
#
# A target starts from the seeds the project makes (fuzz/Seeds.cpp) and its corpus
# so far. An input that crashes, hangs, runs out of memory or breaks a property is
# kept in build/fuzz/crashes/<target>/ and the script fails; once it is fixed, copy
# the file to tests/data/fuzz-crashes/<target>/, where the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
if [ "${1:-}" = "--ci" ]; then
  seconds=20
elif [ -n "${1:-}" ]; then
  [[ "$1" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS | --ci]" >&2; exit 2; }
  seconds=$1
fi

scripts/deps.sh

jobs=${MORVEL_JOBS:-2}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEL_FUZZ=ON \
      -DMORVEL_CHECKS=ON -DMORVEL_BUILD_TESTS=OFF -DMORVEL_BUILD_BENCH=OFF >/dev/null
# Only the targets and the libraries below them.
cmake --build "$build" -j "$jobs" --target fuzz_all

rm -rf "$build/seeds"
"$build/fuzz/morvel_fuzz_seeds" "$build/seeds"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in settings user-settings package picture; do
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  echo "fuzz: $target for ${seconds}s"
  # A picture must decode in bounded time and memory: a slow input or a large
  # allocation counts as a failure like a crash.
  if ! "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
         -malloc_limit_mb=512 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
         "$corpus" "$build/seeds/$target" >"$build/fuzz-$target.log" 2>&1; then
    status=1
    echo "fuzz: $target FAILED; the input is in $crashes/, the report in $build/fuzz-$target.log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz:|.*runtime error)' "$build/fuzz-$target.log" | head -5 >&2 || true
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/fuzz-$target.log" | tr '\n' ' ' || true
  echo
done
exit "$status"
