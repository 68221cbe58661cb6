#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark binary of the project
# (one per bench/*_bench.cpp). Each binary prints its table and then lines
# "ratio NAME VALUE"; after all the tables this script prints every such line
# again, together, for scripts to read. Arguments are passed to every benchmark
# binary (e.g. --benchmark_filter=...). A benchmark that does not build is
# reported and skipped; the script then exits with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MORVEL_JOBS:-2}
build=build/release
cmake --preset release >/dev/null

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
status=0
found=0
for src in bench/*_bench.cpp; do
  [ -f "$src" ] || continue
  found=1
  name=$(basename "$src" .cpp)
  echo "== $name"
  # Only the benchmark's own target is built, so a program elsewhere in the
  # tree that does not link yet does not hold the benchmarks back.
  if ! cmake --build --preset release -j "$jobs" --target "$name"; then
    echo "$name did not build" >&2
    status=1
    continue
  fi
  out=$(mktemp)
  if ! "$build/bench/$name" "$@" >"$out"; then
    echo "$name failed" >&2
    status=1
  fi
  # The table is shown here and its ratio lines only once, together, at the end.
  # Colour codes can stick to the start of the next line; they are removed first.
  sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -vE '^ratio [^ ]+ [^ ]+$' || true
  sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E '^ratio [^ ]+ [^ ]+$' >>"$ratios" || true
  rm -f "$out"
done
if [ "$found" = 0 ]; then
  echo "no benchmarks in bench/" >&2
  exit 1
fi

echo
echo "== ratios (time per operation / time of the baseline measured in the same run)"
cat "$ratios"
exit "$status"
