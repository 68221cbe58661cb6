#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=${MORVEL_JOBS:-2}
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEL_SANITIZE=address -DMORVEL_CHECKS=ON \
      -DMORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 || status=$?

# The threading tests once more under ThreadSanitizer, in a configuration of their
# own that builds only the two executables holding them.
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEL_SANITIZE=thread -DMORVEL_CHECKS=ON \
      -DMORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target test_platform test_transition
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$tsan" --output-on-failure -j "$jobs" --timeout 600 \
      -R '^(HeadlessThreadTest|ScreenTest|AnimateThreadTest)\.' || status=$?

# The fuzz targets, each for a short bounded time, in a clang build of their own.
scripts/fuzz.sh --ci || status=$?
exit "$status"
