#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test, the real-window ones
# under their own Xvfb servers included; then builds the headless suites again
# with the address and undefined-behaviour sanitizers into build-sanitize/ and
# runs them there. Exits non-zero when any test fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" --tests
cd "$top/build"
ctest --output-on-failure -j 4 --timeout 600

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_SANITIZE=ON \
  -DZARVO_PROGRAM=OFF -DZARVO_BENCHMARKS=OFF -DZARVO_TESTS=ON >/dev/null
cmake --build "$top/build-sanitize" -j "$(nproc)"
cd "$top/build-sanitize"
# Leaks found at exit fail the run as well; a finding stops the test at once.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j 4 --timeout 600
