#!/bin/bash
# Static analysis of the program's code: clang-tidy with the checks of .clang-tidy,
# and cppcheck. Exits non-zero when either reports anything.
# Usage: bash tools/lint.sh [BUILD_DIR]   (default build-lint; configured if needed)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-lint}
cd "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1

sources=$(ls platform/*.cpp support/*.cpp msgfile/*.cpp console/*.cpp widgets/*.cpp \
    engine/*.cpp outputs/*.cpp screens/*.cpp program/*.cpp tools/*.cpp tools/screen_pictures/*.cpp)
status=0

echo "== clang-tidy"
printf '%s\n' $sources | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet 2>/dev/null \
    >"$build/clang-tidy.txt"
if grep -q 'warning:\|error:' "$build/clang-tidy.txt"; then
    grep -A3 'warning:\|error:' "$build/clang-tidy.txt"
    status=1
fi

echo "== cppcheck"
cppcheck --quiet --std=c++20 --language=c++ --enable=warning,performance,portability \
    --inline-suppr --error-exitcode=1 -I "$root" -D_XOPEN_SOURCE_EXTENDED=1 \
    --suppress=missingIncludeSystem \
    `# fatal_error does not return: the pointer is checked before it is used` \
    --suppress=nullPointerRedundantCheck:msgfile/message_file.cpp \
    $sources || status=1

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
