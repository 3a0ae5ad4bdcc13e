#!/usr/bin/env bash
# The fatal report in a real terminal (tmux at 80x25): without "qorpolls.mcv"
# the catastrophe box is shown, its rows stay readable after the program ends,
# the entry is appended to CATASTRO.TXT and the exit status is 90.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

binary=$(realpath "$1")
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
printf 'an earlier entry\r\n' >"$dir/CATASTRO.TXT"

start_program "$dir" -R
status=$(wait_for_exit)
[[ $status == 90 ]] || fail "exit status $status, not 90"

# The box was drawn on the terminal's alternate screen; its rows are printed
# on the terminal's own screen as the program ends, below what was there.
shown=$(tm capture-pane -p -t qorp)
[[ $(head -n 1 <<<"$shown") == "before the program" ]] || fail "the terminal's screen was not given back"
grep -qF 'CANNOT FIND "qorpolls.mcv"' <<<"$shown" || fail "no message in the box"
grep -qF "Unexpected exit, no recovery method supplied..." <<<"$shown" || fail "no final message"
[[ $(sed -n 2p <<<"$shown") =~ ^"       █▀▀"+"█"$ ]] || fail "no top of the box"
[[ $(sed -n 10p <<<"$shown") =~ ^"       █▄▄"+"█"$ ]] || fail "no bottom of the box"
grep -qE '^       █ █  [0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} +█ █$' <<<"$shown" ||
    fail "no date and time in the box"
[[ $(tm display-message -p -t qorp '#{alternate_on} #{cursor_flag}') == "0 1" ]] ||
    fail "the alternate screen is still on or the cursor hidden"

log=$(cat "$dir/CATASTRO.TXT")
first=$(head -n 1 <<<"$log")
[[ $first == $'an earlier entry\r' ]] || fail "the earlier entry changed: $first"
entry=$(sed -n 2p <<<"$log")
[[ $entry =~ ^[0-9]{2}-[A-Z]{3}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ CANNOT\ FIND\ \"qorpolls.mcv\"$'\r'$ ]] ||
    fail "CATASTRO.TXT entry is '$entry'"
[[ $(wc -l <"$dir/CATASTRO.TXT") == 2 ]] || fail "CATASTRO.TXT has $(wc -l <"$dir/CATASTRO.TXT") lines, not 2"

echo "terminal_fatal_box_test: 1 passed, 0 failed"
