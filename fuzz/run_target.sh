#!/bin/bash
# Fuzzes one target for a while: bash fuzz/run_target.sh BUILD_DIR TARGET SECONDS
# The working corpus (seeded from fuzz/TARGET/seeds) and any crash inputs stay in
# BUILD_DIR/fuzz/work/TARGET, with the fuzzer's log fuzz-0.log.
set -eu
build=$(realpath "$1")
target=$2
seconds=${3:-600}
source_dir=$(realpath "$(dirname "$0")")
work=$build/fuzz/work/$target
mkdir -p "$work/corpus" "$work/artifacts"
cd "$work"
# The program keeps its records until it exits: leaks are by design.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -jobs=1 -timeout=10 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$source_dir/$target/seeds" >"$work/jobs.log" 2>&1
