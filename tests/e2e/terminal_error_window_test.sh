#!/usr/bin/env bash
# The error window of a batch run in a real terminal (tmux at 80x25): with no
# responses file, "qorplrpt -R" shows the red error window, waits for a key,
# ends with status 1, gives the terminal back as it was and repeats the message
# on standard error.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

dir=$work/board
mkdir "$dir"
cp "$board/qorpolls.mcv" "$dir/"

start_program "$dir" -R

wait_for "<< Hit any key >>"
wait_for "Can't open qorprsps.txt!"
shown=$(screen)
row=$(grep -nF "Can't open qorprsps.txt!" <<<"$shown" | cut -d: -f1)
[[ $row == 11 ]] || fail "the message is on screen row $row, not 11"
grep -qF "┌─ Error! " <<<"$shown" || fail "no error window frame"
line=$(sed -n 11p <<<"$shown")
[[ ${line:0:25} == "                        │" ]] || fail "the window does not start in column 24"
screen -e | grep -F "Can't open qorprsps.txt!" | grep -q '41m' || fail "the window is not red"
[[ $(tm display-message -p -t qorp '#{pane_dead}') == 0 ]] || fail "the program did not wait for a key"

tm send-keys -t qorp x
status=$(wait_for_exit)
[[ $status == 1 ]] || fail "exit status $status, not 1"

# The terminal is as it was: its own screen back, the cursor shown.
after=$(screen)
[[ $(head -n 1 <<<"$after") == "before the program" ]] || fail "the terminal's screen was not given back"
grep -qF "Hit any key" <<<"$after" && fail "the program's screen stayed after the exit"
# The message stays readable: standard error, below the shell's line.
[[ $(sed -n 2p <<<"$after") == "Can't open qorprsps.txt! (No such file or directory)" ]] ||
    fail "the message is not on standard error after the exit: $(head -n 3 <<<"$after")"
terminal_restored || fail "the alternate screen is still on or the cursor hidden"
[[ ! -e $dir/QORPLRPT.TXT ]] || fail "a report was written"

echo "terminal_error_window_test: 1 passed, 0 failed"
