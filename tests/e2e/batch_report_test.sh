#!/usr/bin/env bash
# The batch report through the real binary: a hand-made board whose report is
# known line for line, and every way the run can fail.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -euo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

# A board directory with the polls message file under the given spelling.
new_board() {
    local dir=$work/$1
    mkdir -p "$dir"
    make_polls "$dir/${2:-qorpolls.mcv}" '4 FOOD' '6 \e[1;33mPETS'
    echo "$dir"
}

# One response line: name, question, user-ID, codes, answer; no line end.
response() { printf '%-8s%02d %-30s%s %s' "$1" "$2" "$3" "$4" "$5"; }

# --- The golden report -----------------------------------------------------
board=$(new_board golden QORPOLLS.MCV)
printf 'FOOD    01 pizza* *\r\nFOOD    02 y* n* y*\r\nFood    03 a b c d e f g h i j k l\r\n' >"$board/qorplrpt.spc"
printf 'PETS\t01 dog cat *\r\nFOOD    02 @@\r\nPETS    02 George^Washington *' >>"$board/qorplrpt.spc"
{
    response FOOD 1 ANN 'F P' Sushi; printf '\r\n'
    response FOOD 2 ANN 'F P' no; printf '\r\n'
    response FOOD 1 BOB 'M N' 'pizza margherita'; printf '\n'
    response FOOD 2 BOB 'M N' YES; printf '\n'
    printf 'junk\n\n'
    response FOOD 1 ANN 'F P' Pizza; printf '\r\n'
    response FOOD 2 ANN 'F P' ok; printf '\r\n'
    response FOOD 2 CAROL 'F P' Yes; printf '\r\n'     # blocks without question 1:
    response FOOD 2 CAROL 'M N' nope; printf '\r\n'    # both count
    printf 'QUIZ    01 ABCDEFGHIJKLMNOPQRSTUVWXYZ123FP   the answer\n'
    printf 'QUIZ\t02 TABBY\t\t\t M P tabbed\n'
    response QUIZ 1 EVE '  P' ''; printf '\n'          # one code: payment
    printf 'PETS    03 %-30sM P a\000b\r\n' CAROL
    response PETS 1 ANN 'f p' Dog; printf '\r\n'      # 'f' is male, 'p' free
    response PETS 2 ANN 'f p' 'george washington'; printf '\r\n'
    response Poll 1 ANN 'M P' x; printf '\r\n'
    response PETS 1 BOB 'M P' cat                    # no line feed at the end
} >"$board/QorPrsps.TXT"
printf 'previous report' >"$board/qorplrpt.txt"

# A page heading; on every page but the first the form feed begins the empty line.
heading() {
    local first_line=''
    (($1 > 1)) && first_line='<FF>'
    printf '%s\n' "$first_line" \
        "TALLYMORE'S BAZAARS REPORT                         DD-MON-YY   HH:MM     Page $1" \
        '' '' '' \
        '                                 Male     Female     Paid      Free     Overall' \
        '                               -------   -------   -------   -------    -------'
}
{
    heading 1
    cat <<'PAGE'

FOOD     01   pizza* .......    1(100)    1(100)    1(100)    1(100)     2(100)
              * ............    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)
                              ----      ----      ----      ----      -----
                                1         1         1         1          2

FOOD     02   y* ...........    1(50%)    1(50%)    1(50%)    1(50%)     2(50%)
              n* ...........    1(50%)    0( 0%)    0( 0%)    1(50%)     1(25%)
              y* ...........    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)
              @@ ...........    0( 0%)    1(50%)    1(50%)    0( 0%)     1(25%)
                              ----      ----      ----      ----      -----
                                2         2         2         2          4
PAGE
    heading 2
    echo
    first=1
    for word in a b c d e f g h i j; do
        key='           '
        ((first)) && key='Food     03'
        first=0
        echo "$key   $word ............    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)"
    done
    cat <<'PAGE'
                              ----      ----      ----      ----      -----
                                0         0         0         0          0
PAGE
    heading 3
    cat <<'PAGE'

PETS     01   dog ..........    1(50%)    0( 0%)    0( 0%)    1(100)     1(50%)
              cat ..........    1(50%)    0( 0%)    1(100)    0( 0%)     1(50%)
              * ............    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)
                              ----      ----      ----      ----      -----
                                2         0         1         1          2

PETS     02   George Washing    1(100)    0( 0%)    0( 0%)    1(100)     1(100)
              * ............    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)
                              ----      ----      ----      ----      -----
                                1         0         0         1          1

PETS     03   a b ..........    1(100)    0( 0%)    1(100)    0( 0%)     1(100)
                              ----      ----      ----      ----      -----
                                1         0         1         0          1
PAGE
    heading 4
    cat <<'PAGE'

Poll     01   x ............    1(100)    0( 0%)    1(100)    0( 0%)     1(100)
                              ----      ----      ----      ----      -----
                                1         0         1         0          1
PAGE
    heading 5
    cat <<'PAGE'

QUIZ     01    .............    1(100)    0( 0%)    1(50%)    0( 0%)     1(50%)
              the answer ...    0( 0%)    1(100)    1(50%)    0( 0%)     1(50%)
                              ----      ----      ----      ----      -----
                                1         1         2         0          2

QUIZ     02   tabbed .......    1(100)    0( 0%)    1(100)    0( 0%)     1(100)
                              ----      ----      ----      ----      -----
                                1         0         1         0          1
PAGE
} | sed 's/$/\r/; s/<FF>/\f/' >"$work/expected"

run_report "$board"
[[ $status == 0 ]] || fail "golden board: exit status $status ($errors)"
[[ -f $board/qorplrpt.txt && ! -e $board/QORPLRPT.TXT ]] ||
    fail "the report should replace qorplrpt.txt under its spelling on disk"
# The date and time of the run are the only bytes that vary.
sed -E 's/[0-9]{2}-[A-Z]{3}-[0-9]{2}   [0-9]{2}:[0-9]{2}/DD-MON-YY   HH:MM/' \
    "$board/qorplrpt.txt" >"$work/actual"
cmp -s "$work/expected" "$work/actual" || {
    fail "golden report differs"
    diff <(cat -A "$work/expected") <(cat -A "$work/actual") >&2 || true
}
grep -qE "^TALLYMORE'S BAZAARS REPORT {25}[0-9]{2}-[A-Z]{3}-[0-9]{2}   [0-9]{2}:[0-9]{2}     Page 1"$'\r'"$" \
    "$board/qorplrpt.txt" || fail "title line of page 1"

# --- Empty files -------------------------------------------------------------
board=$(new_board empty)
: >"$board/qorprsps.txt"
: >"$board/QORPLRPT.SPC"
run_report "$board"
[[ $status == 0 && -f $board/QORPLRPT.TXT && ! -s $board/QORPLRPT.TXT ]] ||
    fail "empty files: status $status, the report should exist and be empty"

# --- Error paths -------------------------------------------------------------
# Exit status, the message on standard error, and the files left in the directory.
expect_failure() {
    local what=$1 want_status=$2 want_message=$3 want_files=$4 files
    [[ $status == "$want_status" ]] || fail "$what: exit status $status, wanted $want_status"
    [[ $errors == *"$want_message"* ]] || fail "$what: standard error was: $errors"
    files=$(cd "$board" && ls | tr '\n' ' ')
    [[ $files == "$want_files" ]] || fail "$what: files left: $files"
}

board=$work/no-message-file
mkdir "$board"
run_report "$board"
expect_failure "missing qorpolls.mcv" 90 'CANNOT FIND "qorpolls.mcv"' "CATASTRO.TXT "
grep -q 'CANNOT FIND "qorpolls.mcv"' "$board/CATASTRO.TXT" || fail "no CATASTRO.TXT entry"

board=$(new_board no-responses)
run_report "$board"
expect_failure "missing responses file" 1 "Can't open qorprsps.txt!" "qorpolls.mcv "

board=$(new_board bad-responses)
response FOOD 1 ANN 'M P' fine >"$board/qorprsps.txt"
printf '\njust a comment\n' >>"$board/qorprsps.txt"
printf 'previous report' >"$board/QORPLRPT.TXT"
run_report "$board"
expect_failure "bad responses file" 1 "Bad QORPRSPS.TXT file!" "QORPLRPT.TXT qorpolls.mcv qorprsps.txt "
[[ $(cat "$board/QORPLRPT.TXT") == "previous report" ]] || fail "bad responses: report changed"

board=$(new_board bad-question)
response FOOD 21 ANN 'M P' fine >"$board/qorprsps.txt"
run_report "$board"
expect_failure "question 21" 1 "Bad QORPRSPS.TXT file!" "qorpolls.mcv qorprsps.txt "

board=$(new_board bad-template)
response FOOD 1 ANN 'M P' fine >"$board/qorprsps.txt"
printf 'FOOD    21 x*\r\n' >"$board/QORPLRPT.SPC"
run_report "$board"
expect_failure "bad template file" 1 "Bad template file!" "QORPLRPT.SPC qorpolls.mcv qorprsps.txt "

board=$(new_board unwritable)
response FOOD 1 ANN 'M P' fine >"$board/qorprsps.txt"
mkdir -p "$board/QORPLRPT.TXT/kept" # a non-empty directory where the report goes
run_report "$board"
expect_failure "report not writable" 1 "Can't open QORPLRPT.TXT!" "QORPLRPT.TXT qorpolls.mcv qorprsps.txt "
[[ -d $board/QORPLRPT.TXT/kept ]] || fail "report not writable: the directory changed"

finish "batch report"
