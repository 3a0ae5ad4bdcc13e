#!/bin/bash
# The tests that run more than one thread, built with clang under ThreadSanitizer
# in build-tsan beside the other build directories: the hand-off queue, the block
# prefetch, the answer counter, the responses reader on files of several blocks,
# the batch path against its reference in tiny blocks, reads failing under both
# threads, and the real binary on a generated board of several blocks, whose
# totals the board's generator checks.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QORP_TSAN_BUILD:-$root/build-tsan}

# The sanitizer runtimes are only a recommendation of clang's packages, named
# after clang's major version.
runtime=libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev
dpkg -s "$runtime" >/dev/null 2>&1 || $(command -v sudo) apt-get install -y "$runtime"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$build" --target unit_tests qorplrpt run_bench make_board

# Any report fails the run.
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" --output-on-failure -j2 \
    -R '^(HandoffQueue|BlockPrefetch|AnswerCounter|ReadLineBackwards|ReadResponses|BatchReference)[.]|^FaultsTest[.]ResponseReads'
# A 3 MB board: the prefetch and the counting threads run.
"$build/bench/run_bench" --check --sizes 3 --timeout 300 --qorplrpt "$build/qorplrpt" \
    --make-board "$build/bench/make_board" --data "$build/bench/data"
