#!/bin/bash
# The whole test suite (unit tests, end-to-end tests through the binary, the fuzz
# corpora replayed once) built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan beside the other build directories.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QORP_ASAN_BUILD:-$root/build-asan}

# The sanitizer runtimes are only a recommendation of clang's packages, named
# after clang's major version.
runtime=libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev
dpkg -s "$runtime" >/dev/null 2>&1 || $(command -v sudo) apt-get install -y "$runtime"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQORP_SANITIZE=ON
cmake --build "$build"

# Any report fails the test that caused it.
asan=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The program keeps its records until it exits, reachable from its globals, so the
# real binary runs with leak detection on. Unit tests and corpus replays run paths
# several times in one process and end them by exceptions: what one path kept is
# unreachable after the next, by design, so they run without it.
ASAN_OPTIONS=$asan:detect_leaks=0 ctest --test-dir "$build" --output-on-failure -j2 \
    -E '^(e2e|bench)[.]'
LSAN_OPTIONS=suppressions=$root/.ci/lsan.supp ASAN_OPTIONS=$asan:detect_leaks=1 ctest --test-dir "$build" --output-on-failure -j2 \
    -R '^(e2e|bench)[.]'
