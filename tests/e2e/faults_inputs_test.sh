#!/usr/bin/env bash
# Inputs that are not what a nightly job expects. A FIFO, a device or a
# directory in the place of an input file is refused at once with that file's
# own text and status, never waited on; and a damaged message file whose cut
# message still lies inside the file is read as far as the buffer goes.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

# Each input replaced by something that is not a regular file: the file, what is
# put there, the exit status and the text wanted on standard error ('' for none:
# the file is passed over as when it cannot be opened, and the report is written).
cases=(
    "qorprsps.txt|fifo|1|Can't open qorprsps.txt! (Not a regular file)"
    "qorprsps.txt|device|1|Can't open qorprsps.txt! (Not a regular file)"
    "qorprsps.txt|directory|1|Can't open qorprsps.txt! (Is a directory)"
    "qorpolls.mcv|fifo|90|CANNOT FIND \"qorpolls.mcv\""
    "qorpolls.mcv|device|90|CANNOT FIND \"qorpolls.mcv\""
    "QORPLRPT.SPC|fifo|0|"
    "bbskrel.mcv|fifo|0|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file kind want_status want_text <<<"$case"
    board=$work/$file-$kind
    make_board "$board"
    rm -f "$board/$file"
    case $kind in
    fifo) mkfifo "$board/$file" ;;
    device) ln -s /dev/zero "$board/$file" ;;
    directory) mkdir "$board/$file" ;;
    esac
    run_report "$board"
    what="$kind as $file"
    [ "$status" = "$want_status" ] || fail "$what: exit status $status, not $want_status: $errors"
    if [ -n "$want_text" ]; then
        grep -qxF "$want_text" "$work/stderr" || fail "$what: no \"$want_text\": $errors"
    else
        [ -z "$errors" ] || fail "$what: $errors"
        grep -q 'pizza' "$board/QORPLRPT.TXT" 2>/dev/null || fail "$what: no report"
    fi
done

# Message 13, the last questionnaire name, is stored longer than the 2048-byte
# buffer because message 14's pointer lies past the end of the file. Its first
# 2048 bytes are inside the file: it is read cut, and the report is written.
board=$work/damaged-polls
make_board "$board"
name=$(printf 'LAST%04000d' 0)
make_polls "$board/qorpolls.mcv" '4 FOOD' "13 $name"
size=$(stat -c %s "$board/qorpolls.mcv")
pointers=$(od -An -tu4 -j $((size - 8)) -N4 "$board/qorpolls.mcv" | tr -d ' ')
printf '\xff\xff\xff\x7f' | dd of="$board/qorpolls.mcv" bs=1 seek=$((pointers + 14 * 4)) \
    conv=notrunc status=none
run_report "$board"
[ "$status" = 0 ] || fail "damaged message file: exit status $status: $errors"
grep -q 'pizza' "$board/QORPLRPT.TXT" 2>/dev/null || fail "damaged message file: no report"

finish faults_inputs
