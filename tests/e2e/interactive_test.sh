#!/usr/bin/env bash
# The interactive mode in a real terminal (tmux at 80x25): templates typed in
# the template editor are saved and tally in the report generated afterwards;
# ESC at the main menu leaves every file as it was.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

fingerprint() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# --- Templates for two questions, saved, then the report -------------------
dir=$work/board
cp -R "$board" "$dir"
start_program "$dir"
wait_for "Generate a report to disk"
open_editor
name=$(screen | sed -n '1s/.*Current Questionnaire: *\([^ ]*\) .*/\1/p')
[[ -n $name ]] || fail "no questionnaire name in the question frame"

# Any earlier template goes first (Home and Del). Then "ys", Left, Ins, "e"
# inserts the e; End, " nx", Backspace, "o*" gives "yes no*".
keys Home $(printf 'DC %.0s' {1..68})
tm send-keys -t qorp -l "ys"
keys Left IC
tm send-keys -t qorp -l "e"
keys End
tm send-keys -t qorp -l " nx"
keys BSpace
tm send-keys -t qorp -l "o*"
wait_for "yes no*"
keys Enter
wait_for "Question # 2"
# End and Backspace clear the field; "Xpizza^pie *" is typed, then Home and
# Del take away the stray first character.
keys End $(printf 'BSpace %.0s' {1..68})
tm send-keys -t qorp -l "Xpizza^pie *"
keys Home DC
wait_for "pizza^pie *"
keys NPage
page_to_end 3
wait_for "You may now generate a report with this template!"
keys Space
wait_for "Generate a report to disk"
keys Enter
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after the report"

spc=$(tr -d '\r' <"$dir/QORPLRPT.SPC")
padded=$(printf '%-8s' "$name")
grep -qxF "${padded}01 yes no*" <<<"$spc" || fail "QORPLRPT.SPC lacks question 1: $spc"
grep -qxF "${padded}02 pizza^pie *" <<<"$spc" || fail "QORPLRPT.SPC lacks question 2: $spc"
# The other questionnaires' templates are written again as they were.
if [[ -f $board/QORPLRPT.SPC ]]; then
    while IFS= read -r line; do
        [[ -z $line || $line == "$padded"* ]] && continue
        grep -qxF "$line" <<<"$spc" || fail "QORPLRPT.SPC lost '$line'"
    done < <(tr -d '\r' <"$board/QORPLRPT.SPC")
fi
report=$(tr -d '\r' <"$dir/QORPLRPT.TXT")
grep -qF "${padded} 01   yes ......." <<<"$report" || fail "the report does not tally 'yes'"
grep -qF "no* .........." <<<"$report" || fail "the report does not tally 'no*'"
grep -qF "${padded} 02   pizza pie ...." <<<"$report" || fail "the report does not tally 'pizza pie'"

# --- ESC at the main menu changes nothing -----------------------------------
dir=$work/untouched
cp -R "$board" "$dir"
before=$(fingerprint "$dir")
start_program "$dir"
wait_for "Configure report template"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after ESC"
[[ $(fingerprint "$dir") == "$before" ]] || fail "files changed after ESC at the main menu"

echo "interactive_test: 2 passed, 0 failed"
