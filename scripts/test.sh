#!/usr/bin/env bash
# Installs what is missing, checks that every layer includes only what it may
# (scripts/check-layers.sh), then builds and tests the configurations of
# CMakePresets.json, each in build/PRESET:
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer, every test
#   tsan      ThreadSanitizer, the test executables labelled "threads"
#   novector  the portable code alone (no vector kernels), every test; the
#             benchmarks are built here, not run
# Arguments name the presets to run (default: all three). A failing step does not
# stop the next ones; the script fails at the end, naming the steps that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(asan tsan novector)

scripts/deps.sh

jobs=${MORVEL_JOBS:-2}
failed=()

echo "== layers"
scripts/check-layers.sh || failed+=(layers)

for preset in "${presets[@]}"; do
  echo "== $preset"
  if ! cmake --preset "$preset" >/dev/null; then
    failed+=("$preset:configure")
  elif ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset:build")
  elif ! ctest --preset "$preset" -j "$jobs"; then
    failed+=("$preset:test")
  fi
done

# The fuzz targets, each for a short bounded time, in a clang build of their own.
echo "== fuzz"
scripts/fuzz.sh --ci || failed+=(fuzz)

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every step passed"
