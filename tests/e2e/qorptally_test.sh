#!/usr/bin/env bash
# qorptally against the report: on the sample board and on generated ones its
# JSON holds the report's numbers and follows the README's schema, its CSV reads
# back as the same rows, whatever the case of the file names; it writes no
# report, and on a broken board it gives the report's error text and status.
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
    (cd "$dir" && "$tally" --json >"$work/tally.json" && "$tally" --csv >"$work/tally.csv") ||
        fail "qorptally failed in $dir"
    [[ ! -e $dir/QORPLRPT.TXT ]] || fail "qorptally wrote QORPLRPT.TXT in $dir"
    check report "$work/tally.json" "$dir/QORPLRPT.TXT.kept" || fail "numbers differ in $dir"
    check schema "$work/tally.json" "$readme" || fail "schema not followed in $dir"
    check csv "$work/tally.json" "$work/tally.csv" || fail "CSV differs in $dir"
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

# The command line.
"$tally" --help | grep -q '^Usage: qorptally' || fail "--help shows no usage"
set +e
"$tally" --xml >/dev/null 2>&1
[[ $? == 2 ]] || fail "an unknown option does not exit with 2"
set -e

finish qorptally_test
