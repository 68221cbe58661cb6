#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark binary of the project.
# Each binary prints its table and then lines "ratio NAME VALUE"; after all the
# tables this script prints every such line again, together, for scripts to read.
# Arguments are passed to every benchmark binary (e.g. --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MORVEL_JOBS:-2}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEL_BUILD_TESTS=OFF -DMORVEL_BUILD_BENCH=ON \
      >/dev/null
cmake --build "$build" -j "$jobs"

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
status=0
found=0
for exe in "$build"/bench/*_bench; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  out=$(mktemp)
  if ! "$exe" "$@" | tee "$out"; then
    echo "$(basename "$exe") failed" >&2
    status=1
  fi
  grep -E '^ratio [^ ]+ [^ ]+$' "$out" >>"$ratios" || true
  rm -f "$out"
done
if [ "$found" = 0 ]; then
  echo "no benchmark binaries in $build/bench" >&2
  exit 1
fi

echo
echo "== ratios (time per operation / time of the baseline in the same run)"
cat "$ratios"
exit "$status"
