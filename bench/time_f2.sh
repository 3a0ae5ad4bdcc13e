#!/usr/bin/env bash
# Times F2 in the template editor on a board: from the key to the preview window
# on the screen, the first press (reads the responses) and a second (replays).
# Usage: bench/time_f2.sh QORPLRPT_BINARY BOARD_DIR
set -euo pipefail
binary=$(realpath "$1"); dir=$(realpath "$2")
S=/tmp/time-f2-$$.sock
tm() { tmux -S "$S" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT
tm -f /dev/null new-session -d -s q -x 80 -y 25 -c "$dir" "$binary; sleep 600" \; set-option -g escape-time 0
until tm capture-pane -p -t q | grep -qF "Configure report template"; do sleep 0.02; done
tm send-keys -t q Down Enter
until tm capture-pane -p -t q | grep -qF "Pick one to configure"; do sleep 0.02; done
tm send-keys -t q Enter
until tm capture-pane -p -t q | grep -qF "Question # 1"; do sleep 0.02; done
press() {
    local start end
    start=$(date +%s.%N)
    tm send-keys -t q F2
    until tm capture-pane -p -t q | grep -qF "with this template"; do sleep 0.01; done
    end=$(date +%s.%N)
    echo "$1: $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }') s"
    tm send-keys -t q Space
    while tm capture-pane -p -t q | grep -qF "with this template"; do sleep 0.01; done
}
press "first F2 (reads qorprsps.txt)"
press "second F2 (kept answers)"
tm send-keys -t q NPage
until tm capture-pane -p -t q | grep -qF "Question # 2"; do sleep 0.02; done
press "F2 on question 2"
