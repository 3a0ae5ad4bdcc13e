#!/usr/bin/env bash
# F2 in the template field of a real terminal (tmux at 80x25): the window shows
# the question's tally under the template as typed, equal to what qorptally
# counts once the template is saved; any key returns to the field with its
# text, cursor and insert mode; the saved file holds the template as typed. A
# missing responses file shows its error in the window and the editor goes on.
# Arguments: the qorplrpt binary and its directory (qorptally too).
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"
tally=$(realpath "$2")/qorptally
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || fail "python3 is needed for this test"

title="Tally of question 1 with this template"
typed="P* c@rry SUSHI ta^co *ta"

# Opens the template editor on the first questionnaire (FAVFOOD) of the board.
start_in_editor() {
    start_program "$1"
    open_editor
}

# --- The preview's counts, then the template saved as typed -----------------
dir=$work/board
cp -R "$board" "$dir"
start_in_editor "$dir"
keys Home $(printf 'DC %.0s' {1..68})
tm send-keys -t qorp -l "$typed"
wait_for "$typed"
# Cursor at the start in insert mode: a Z typed after the preview must go in
# before the text, not over its first character.
keys Home IC F2
wait_for "$title"
screen >"$work/preview.txt"
keys Space
wait_for "Current Questionnaire"
screen | grep -qF "$title" && fail "the preview did not close"
tm send-keys -t qorp -l "Z"
wait_for "Z$typed"
keys BSpace
wait_for "│ $typed "
keys NPage
page_to_end 2
keys Space
wait_for "Generate a report to disk"
keys Escape
[[ $(wait_for_exit) == 0 ]] || fail "the program did not end normally"
grep -qxF "FAVFOOD 01 $typed" <(tr -d '\r' <"$dir/QORPLRPT.SPC") ||
    fail "QORPLRPT.SPC does not hold the template as typed: $(cat "$dir/QORPLRPT.SPC")"
(cd "$dir" && "$tally" --json >"$work/tally.json") || fail "qorptally failed"
python3 "$here/tally_check.py" preview "$work/preview.txt" "$work/tally.json" FAVFOOD 1 ||
    fail "the preview's counts differ from the tally: $(cat "$work/preview.txt")"

# --- No responses file: its error in the window, and editing goes on ---------
dir=$work/no-responses
cp -R "$board" "$dir"
rm "$dir/qorprsps.txt"
start_in_editor "$dir"
keys F2
wait_for "Can't open qorprsps.txt!"
keys Space
wait_for "Current Questionnaire"
screen | grep -qF "Can't open qorprsps.txt!" && fail "the error stayed on the screen"
keys Escape
wait_for "Generate a report to disk"
keys Escape
[[ $(wait_for_exit) == 0 ]] || fail "the program did not end normally after the error"

echo "tally_preview_test: 2 passed, 0 failed"
