#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (without
# the benchmarks) and runs every test there. Undefined behaviour fails the test that meets it, and
# so does a leak: LeakSanitizer stays on.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build needs them too: it runs the test programs to list their tests.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

cmake -S . -B build-asan -G Ninja -DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_BUILD_BENCH=OFF
cmake --build build-asan
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan -j2 --output-on-failure
