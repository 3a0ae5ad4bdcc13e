#!/usr/bin/env bash
# A bad line ends the run with "Bad ... file!"; standard error names the line,
# counted from the top of the file: for the responses file, read from its end,
# the last bad line; for the template file the first. Lines in the large blocks
# read ahead, and lines the reader copies (a tab, a NUL), are counted alike.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

good='FOOD    01 USER1                          M P pizza\r\n'
# n good response lines
good_lines() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
    printf "FOOD    01 USER%-26d M P pizza\r\n", i }'; }

# name | responses file (printf format or a command) | template file | expected text
cases=(
    "bad last line|printf '$good$good''FOOD    21 X M P q\r\n'||Bad QORPRSPS.TXT file! (line 3)"
    "last of two bad|printf 'junk\r\n$good''more junk here\r\n$good'||Bad QORPRSPS.TXT file! (line 3)"
    "first line, no line feed|printf 'bad line here'||Bad QORPRSPS.TXT file! (line 1)"
    "copied line|printf '$good''bad\tline\0 here\r\n$good'||Bad QORPRSPS.TXT file! (line 2)"
    "far from the end|{ good_lines 40000; echo 'a bad line'; good_lines 40000; }||Bad QORPRSPS.TXT file! (line 40001)"
    "template|printf '$good'|FOOD    01 a* b*\r\nshort\r\nFOOD    21 x*\r\n|Bad template file! (line 3)"
)
for case in "${cases[@]}"; do
    IFS='|' read -r what responses template want <<<"$case"
    board=$work/board
    rm -rf "$board"
    make_board "$board"
    eval "$responses" >"$board/qorprsps.txt"
    [ -n "$template" ] && printf "$template" >"$board/QORPLRPT.SPC"
    run_report "$board"
    [ "$status" = 1 ] || fail "$what: exit status $status, not 1"
    grep -qxF "$want" "$work/stderr" || fail "$what: \"$errors\", not \"$want\""
done

finish faults_bad_lines
