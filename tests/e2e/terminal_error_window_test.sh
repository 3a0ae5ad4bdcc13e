#!/usr/bin/env bash
# The error window of a batch run in a real terminal (tmux at 80x25): with no
# responses file, "qorplrpt -R" shows the red error window, waits for a key,
# ends with status 1 and gives the terminal back as it was.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
board=$here/../../examples/board
command -v tmux >/dev/null || { echo "FAIL: tmux is needed for this test" >&2; exit 1; }

work=$(mktemp -d)
socket=$work/tmux.sock
export LC_ALL=C.UTF-8
unset NO_COLOR TMUX

tm() { tmux -S "$socket" "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    tm capture-pane -p -t qorp 2>/dev/null >&2 || true
    exit 1
}

screen() { tm capture-pane -p -t qorp "$@"; }

# Polls the screen until it shows the text (fixed string), for at most 10 s.
wait_for() {
    local deadline=$((SECONDS + 10))
    until screen | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || fail "\"$1\" did not appear"
        sleep 0.05
    done
}

# Polls until the program has ended and prints its exit status. The pane's
# shell writes the status to a file and stays, so that the terminal is seen
# as the program left it (a dead pane is changed by tmux itself).
wait_for_exit() {
    local deadline=$((SECONDS + 10))
    until [[ -s $work/status ]]; do
        ((SECONDS < deadline)) || fail "the program did not end"
        sleep 0.05
    done
    cat "$work/status"
}

# Runs the program with its arguments in a fresh 80x25 terminal in the directory.
start_program() {
    local dir=$1 command
    shift
    printf -v command '%q ' "$binary" "$@"
    tm -f /dev/null new-session -d -s qorp -x 80 -y 25 -c "$dir" \
        "printf 'before the program\\n'; $command; echo \$? >'$work/status'; exec sleep 600" \; \
        set-option -g escape-time 0
}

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
[[ $(tm display-message -p -t qorp '#{alternate_on} #{cursor_flag}') == "0 1" ]] ||
    fail "the alternate screen is still on or the cursor hidden"
[[ ! -e $dir/QORPLRPT.TXT ]] || fail "a report was written"

echo "terminal_error_window_test: 1 passed, 0 failed"
