#!/usr/bin/env bash
# Keys as real terminals send them (tmux at 80x25), under several TERM values
# and two locales: a template is typed with Home, End, Del, Ins and Left in the
# spellings of each terminal family, with an Alt+letter and keys the program
# has no use for in the middle; none of them leaves the editor early. The
# template is saved and tallies in the report. Outside UTF-8 the frames are
# line drawing, not blanks.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"
need_terminfo tmux-256color xterm-256color screen-256color linux vt100

hex() { tm send-keys -t qorp -H "$@"; }
text() { tm send-keys -t qorp -l "$1"; }

# Spellings of Home, End, Left and F1-less extras by family, as hex bytes.
declare -A home=([xterm]="1b 5b 48" [xterm-app]="1b 4f 48" [vt220]="1b 5b 31 7e" [rxvt]="1b 5b 37 7e")
declare -A end=([xterm]="1b 5b 46" [xterm-app]="1b 4f 46" [vt220]="1b 5b 34 7e" [rxvt]="1b 5b 38 7e")
declare -A left=([xterm]="1b 5b 44" [xterm-app]="1b 4f 44" [vt220]="1b 5b 44" [rxvt]="1b 5b 44")
delete="1b 5b 33 7e" insert="1b 5b 32 7e" page_down="1b 5b 36 7e"
# Keys the program has no use for: Alt-x, Ctrl-Right, Shift-Up, F5, the Linux
# console's F2, rxvt's Shift-Ins and Ctrl-Home, a CSI u key.
unused=("1b 78" "1b 5b 31 3b 35 43" "1b 5b 31 3b 32 41" "1b 5b 31 35 7e" "1b 5b 5b 42"
    "1b 5b 32 24" "1b 5b 37 5e" "1b 5b 39 37 3b 33 75")

in_editor() { screen | grep -qF "Question # 1" || fail "$1: the editor was left"; }

# One run: TERM, locale, key family. Types "yes no*" into question 1 of
# FAVFOOD, saves with PgDn through its three questions, writes the report.
run() {
    local term=$1 locale=$2 family=$3 what="TERM=$1 LC_ALL=$2 $3 keys"
    local dir=$work/board-$term-$locale-$family
    cp -R "$board" "$dir"
    program_env="TERM=$term LC_ALL=$locale"
    start_program "$dir"
    open_editor
    if [[ $locale == C ]]; then
        # Line drawing (tmux shows the letters of the line-drawing set) or ASCII.
        head -n 1 <(screen) | grep -qE '^(lq|┌─|\+-) Current Questionnaire' ||
            fail "$what: no frame: $(head -n 1 <(screen))"
    fi
    hex ${home[$family]}
    hex $(for _ in {1..68}; do echo $delete; done)
    text "ys"
    for u in "${unused[@]:0:4}"; do hex $u; done
    hex ${left[$family]}
    hex $insert
    text "e"
    for u in "${unused[@]:4}"; do hex $u; done
    hex ${end[$family]}
    text " no*"
    wait_for "yes no*"
    in_editor "$what"
    for question in 1 2 3; do
        wait_for "Question # $question"
        hex $page_down
    done
    wait_for "Template Created!"
    keys Space
    wait_for "Generate a report to disk"
    keys Enter
    local status
    status=$(wait_for_exit)
    [[ $status == 0 ]] || fail "$what: exit status $status"
    grep -qx $'FAVFOOD 01 yes no\\*\r' "$dir/QORPLRPT.SPC" ||
        fail "$what: QORPLRPT.SPC: $(cat -v "$dir/QORPLRPT.SPC")"
    grep -qF "FAVFOOD  01   yes ......." "$dir/QORPLRPT.TXT" || fail "$what: 'yes' not tallied"
    terminal_restored || fail "$what: the terminal was not restored"
}

runs_done=0
for combination in "tmux-256color C.UTF-8 vt220" "xterm-256color C.UTF-8 xterm-app" \
    "xterm-256color C.UTF-8 xterm" "screen-256color C.UTF-8 vt220" "linux C.UTF-8 vt220" \
    "vt100 C.UTF-8 rxvt" "tmux-256color C xterm" "vt100 C vt220"; do
    run $combination
    runs_done=$((runs_done + 1))
done

# A lone ESC is ESC; an ESC whose sequence follows a moment later (a slow link)
# is still the one key, and so is a sequence cut after "ESC [". ESCDELAY sets
# the wait, long enough here that a busy machine cannot stretch the gap past it.
dir=$work/split
cp -R "$board" "$dir"
program_env="TERM=tmux-256color ESCDELAY=3000"
start_program "$dir"
open_editor
hex 1b
sleep 0.3 # the link's delay, well within the wait
hex 5b 31 7e
text "<"
wait_for "<izza*"
hex 1b 5b
sleep 0.3
hex 44
text ">"
wait_for ">izza*"
in_editor "split sequences"
keys Escape
wait_for "Generate a report to disk"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after ESC, ESC"

echo "terminal_keys_test: $((runs_done + 1)) passed, 0 failed"
