#!/usr/bin/env bash
# Memory running out through the real binary, under an address-space limit: at
# every limit the run ends normally, in the error window or in the fatal report
# (or cannot even load), never in a crash; and a tally that outgrows the limit
# ends with "OUT OF MEMORY ERROR!" and status 1, the previous report untouched.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

if grep -q __asan_init "$1"; then
    echo "SKIP: the address sanitizer needs an unlimited address space"
    exit 77
fi
source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

board=$work/board
mkdir -p "$board"
make_polls "$board/qorpolls.mcv" '4 FOOD'
printf 'FOOD    01 ANN                           F P pizza\r\n' >"$board/qorprsps.txt"

# Runs the report under a limit in KB; sets status.
run_limited() {
    status=0
    (cd "$board" && ulimit -v "$1" && exec "$binary" -R </dev/null >/dev/null 2>"$work/stderr") ||
        status=$?
}

# The smallest limit at which the small board gets its report, in 256 KB steps;
# every smaller one ends in one of the ways the program may end.
works_at=
for ((kb = 2048; kb <= 262144; kb += 256)); do
    run_limited "$kb"
    case $status in
    0) works_at=$kb; break ;;
    1 | 90 | 127) ;;
    *) fail "limit $kb KB: exit status $status: $(head -c 300 "$work/stderr")" ;;
    esac
done
[ -n "$works_at" ] || { fail "no limit up to 256 MB lets the report run"; exit 1; }

# About 300000 distinct answers need far more than 24 MB more.
awk 'BEGIN { for (i = 0; i < 300000; i++)
    printf "FOOD    01 USER%-25d M P distinct answer number %d\r\n", i, i }' >"$board/qorprsps.txt"
printf 'previous report\r\n' >"$board/QORPLRPT.TXT"
rm -f "$board/CATASTRO.TXT" # a search step may have ended in the fatal report
run_limited $((works_at + 24576))
[ "$status" -eq 1 ] || fail "large tally: exit status $status, not 1: $(head -c 300 "$work/stderr")"
grep -qxF "OUT OF MEMORY ERROR!" "$work/stderr" || fail "large tally: $(head -c 300 "$work/stderr")"
[ "$(cat "$board/QORPLRPT.TXT")" = $'previous report\r' ] || fail "the previous report changed"
[ -e "$board/CATASTRO.TXT" ] && fail "the tally's own error was logged as a catastrophe"

finish faults_memory
