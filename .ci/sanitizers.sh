#!/bin/bash
# The whole test suite (unit tests, end-to-end tests through the binary, the fuzz
# corpora replayed once) built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan beside the other build directories.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QORP_ASAN_BUILD:-$root/build-asan}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQORP_SANITIZE=ON
cmake --build "$build"

# Any report fails the test that caused it. The program keeps its records until
# it exits, and they stay reachable, so leak detection stays on.
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j2
