#!/usr/bin/env bash
# The polls module appends to the responses file while users are online, and a
# sysop may cut it down: a report run on a file that grows or shrinks under it
# ends with a report of what it read or with the error window's "Bad ... file!",
# never with a crash or a sanitizer report.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"
writer=
trap '[ -n "$writer" ] && kill "$writer" 2>/dev/null; rm -rf "$work"' EXIT

board=$work/board
mkdir -p "$board"
make_polls "$board/qorpolls.mcv" '4 FOOD' '5 PETS'
# About 40 MB: long enough that the changes land while the file is being read.
awk 'BEGIN { for (i = 0; i < 500000; i++)
    printf "%-8s%02d USER%-25d %s %s answer %d of a long enough line\r\n",
        i % 3 ? "FOOD" : "PETS", 1 + i % 20, i % 5000, i % 2 ? "M" : "F", i % 3 ? "P" : "F", i % 97 }' \
    >"$work/responses"

# Runs the report while the change runs in the background, and checks the outcome.
run_with() {
    local what=$1 change=$2 status=0
    cp "$work/responses" "$board/qorprsps.txt"
    rm -f "$board/QORPLRPT.TXT"
    (cd "$board" && exec "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") &
    local program=$!
    (eval "$change") &
    writer=$!
    wait "$program" || status=$?
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    writer=
    case $status in
    0) [ -e "$board/QORPLRPT.TXT" ] || fail "$what: exit 0 without a report" ;;
    1) grep -qE "^Bad (qorprsps.txt|QORPRSPS.TXT) file!( \(line [0-9]+\))?$" "$work/stderr" ||
        fail "$what: exit 1 with: $(head -c 300 "$work/stderr")" ;;
    *) fail "$what: exit status $status: $(head -c 2000 "$work/stderr")" ;;
    esac
    ls -A "$board" | grep -q '^\.' && fail "$what: temporary file left"
}

append='for i in $(seq 1 2000); do
    printf "FOOD    01 LATE%-26d M P appended while read\r\n" $i >>"$board/qorprsps.txt"; done'
run_with "growing" "$append"
run_with "cut in half" 'sleep 0.05; truncate -s 20000000 "$board/qorprsps.txt"'
run_with "cut mid-line" 'sleep 0.1; truncate -s 1234567 "$board/qorprsps.txt"'
run_with "emptied" 'sleep 0.02; : >"$board/qorprsps.txt"'
run_with "cut and regrown" 'sleep 0.05; truncate -s 100 "$board/qorprsps.txt"; '"$append"

finish faults_responses
