#!/usr/bin/env bash
# qorptally against the report: on the sample board and on generated ones its
# JSON holds the report's numbers and follows the README's schema, its CSV reads
# back as the same rows (cells that look like formulas defused, or raw with
# --csv-raw), whatever the case of the file names; it writes no report, and on
# a broken board it gives the report's error text and status. A question text
# cut short in the message file is left empty where the report goes on too, and
# memory running out ends with the report's text and status.
# Arguments: the qorplrpt binary and its directory (qorptally and mcvtool too).
set -euo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"
tally=$(realpath "$2")/qorptally
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../../README.md
board=$here/../../examples/board
check() { python3 "$here/tally_check.py" "$@"; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed for this test" >&2; exit 1; }

# The JSON, CSV and report of a board, compared.
check_board() {
    local dir=$1
    (cd "$dir" && "$binary" -R </dev/null) || fail "qorplrpt -R failed in $dir"
    rm "$dir/QORPLRPT.TXT.kept" 2>/dev/null || true
    mv "$dir/QORPLRPT.TXT" "$dir/QORPLRPT.TXT.kept"
    (cd "$dir" && "$tally" --json >"$work/tally.json" && "$tally" --csv >"$work/tally.csv" &&
        "$tally" --csv-raw >"$work/raw.csv") || fail "qorptally failed in $dir"
    [[ ! -e $dir/QORPLRPT.TXT ]] || fail "qorptally wrote QORPLRPT.TXT in $dir"
    check report "$work/tally.json" "$dir/QORPLRPT.TXT.kept" || fail "numbers differ in $dir"
    check schema "$work/tally.json" "$readme" || fail "schema not followed in $dir"
    check csv "$work/tally.json" "$work/tally.csv" || fail "CSV differs in $dir"
    check csv "$work/tally.json" "$work/raw.csv" raw || fail "raw CSV differs in $dir"
}

cp -R "$board" "$work/sample"
check_board "$work/sample"
for seed in 1 2 3; do
    mkdir "$work/generated-$seed"
    check board "$work/generated-$seed" "$seed"
    "$mcvtool" build "$work/generated-$seed/qorpolls.txt" "$work/generated-$seed/qorpolls.mcv" >/dev/null
    # Names are matched without regard to case, by both programs.
    if [[ $seed == 2 ]]; then
        (cd "$work/generated-$seed" && mv qorprsps.txt QorPrsps.Txt && mv QORPLRPT.SPC qorplrpt.spc &&
            mv qorpolls.mcv QORPOLLS.MCV)
    fi
    # Answers and a questionnaire name that a spreadsheet would run as formulas.
    if [[ $seed == 3 ]]; then
        for answer in '=HYPERLINK("http://x","y")' '+1' '-2' '@SUM(A1)' $'\tTAB' "=cmd|' /C calc'!A0"; do
            printf '%-8s%02d %-30s%s %s\r\n' FOOD 3 EVE 'F P' "$answer"
        done >>"$work/generated-$seed/qorprsps.txt"
        printf '%-8s%02d %-30s%s %s\r\n' '=1+1' 1 EVE 'F P' 'x' >>"$work/generated-$seed/qorprsps.txt"
        grep -q "^'=1+1,1,,answer,x," <(cd "$work/generated-$seed" && "$tally" --csv) ||
            fail "the questionnaire =1+1 is not defused in the CSV"
    fi
    check_board "$work/generated-$seed"
done

# Broken boards: the same error text on standard error, the same status, and
# nothing on standard output.
broken() {
    local name=$1 dir=$work/$1
    local report_status tally_status
    set +e
    (cd "$dir" && "$binary" -R </dev/null >/dev/null 2>"$work/report.err")
    report_status=$?
    (cd "$dir" && "$tally" --json </dev/null >"$work/tally.out" 2>"$work/tally.err")
    tally_status=$?
    set -e
    [[ $tally_status == "$report_status" ]] ||
        fail "$name: qorptally exits with $tally_status, qorplrpt -R with $report_status"
    cmp -s "$work/report.err" "$work/tally.err" ||
        fail "$name: standard error differs: $(cat "$work/tally.err") / $(cat "$work/report.err")"
    [[ ! -s $work/tally.out ]] || fail "$name: qorptally wrote to standard output"
}
mkdir "$work/no-responses" "$work/bad-line" "$work/bad-template" "$work/no-polls"
for dir in no-responses bad-line bad-template; do cp "$board/qorpolls.mcv" "$work/$dir/"; done
printf 'just a comment line\r\n' >"$work/bad-line/qorprsps.txt"
cp "$board/qorprsps.txt" "$work/bad-template/"
printf 'FAVFOOD xx y*\r\n' >"$work/bad-template/qorplrpt.spc"
cp "$board/qorprsps.txt" "$work/no-polls/"
for dir in no-responses bad-line bad-template no-polls; do broken "$dir"; done

# A damaged message file: the text of FAVFOOD's question 2 (message 15) starts
# after the next message's, so that it runs past the end of the file. The report
# never reads it and is written; qorptally leaves that text empty, says so, and
# ends as the report does.
cp -R "$board" "$work/cut-text"
python3 - "$work/cut-text/qorpolls.mcv" <<'PATCH'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pointers = struct.unpack_from("<i", data, len(data) - 8)[0]
struct.pack_into("<i", data, pointers + 15 * 4, struct.unpack_from("<i", data, pointers + 16 * 4)[0] + 1)
open(sys.argv[1], "wb").write(data)
PATCH
set +e
(cd "$work/cut-text" && "$binary" -R </dev/null >/dev/null 2>&1)
report_status=$?
(cd "$work/cut-text" && "$tally" --json </dev/null >"$work/cut.json" 2>"$work/cut.err")
tally_status=$?
set -e
[[ $report_status == 0 && $tally_status == 0 ]] ||
    fail "cut question text: qorplrpt -R ends with $report_status, qorptally with $tally_status"
grep -q 'message 15 of .*cut short' "$work/cut.err" || fail "cut question text: $(cat "$work/cut.err")"
python3 -c '
import json, sys
q = [q for t in json.load(open(sys.argv[1]))["questionnaires"] if t["name"] == "FAVFOOD"
     for q in t["questions"] if q["number"] == 2]
sys.exit(0 if q and q[0]["text"] == "" else 1)' "$work/cut.json" ||
    fail "cut question text: not left empty"

# Memory running out under an address-space limit: from the smallest limit at
# which the report of 300,000 distinct answers is written upwards, qorptally
# writes its document or ends with the report's own text and status 1, never
# in an abort. (The address sanitizer needs an unlimited address space.)
if ! grep -q __asan_init "$binary"; then
    mkdir "$work/memory"
    make_polls "$work/memory/qorpolls.mcv" '4 FOOD'
    awk 'BEGIN { for (i = 0; i < 300000; i++)
        printf "FOOD    01 USER%-25d M P distinct answer number %d\r\n", i, i }' >"$work/memory/qorprsps.txt"
    # Runs the program ($2...) under a limit of $1 KB; sets status.
    limited() {
        status=0
        (cd "$work/memory" && ulimit -v "$1" && exec "${@:2}" </dev/null >/dev/null 2>"$work/memory.err") ||
            status=$?
    }
    low=0 high=4194304
    while ((high - low > 1024)); do
        mid=$(((low + high) / 2))
        limited "$mid" "$binary" -R
        if [[ $status == 0 ]]; then high=$mid; else low=$mid; fi
    done
    for ((kb = high; kb <= high + 131072; kb += 4096)); do
        limited "$kb" "$tally" --json
        [[ $status == 0 ]] && break
        [[ $status == 1 ]] && grep -qxF "OUT OF MEMORY ERROR!" "$work/memory.err" ||
            fail "qorptally under $kb KB: status $status: $(head -c 300 "$work/memory.err")"
    done
    [[ $status == 0 ]] || fail "qorptally needs 128 MB more than the report"
fi

# The command line.
"$tally" --help | grep -q '^Usage: qorptally' || fail "--help shows no usage"
set +e
"$tally" --xml >/dev/null 2>&1
[[ $? == 2 ]] || fail "an unknown option does not exit with 2"
set -e

finish qorptally_test
