#!/usr/bin/env bash
# The screen on real terminals (tmux): no screen draws on the 25th row, so an
# 80x24 terminal shows them all; a smaller one shows a notice until it grows;
# the terminal is given back after ESC, SIGQUIT and a stop and continue, also
# without an alternate screen; the selection bars stay visible without colours;
# Ins shows its cursor shape.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"
need_terminfo tmux-256color linux vt100
mcvtool=$2/mcvtool

new_board() {
    dir=$work/$1
    cp -R "$board" "$dir"
}

row_25_blank() {
    [[ -z $(screen | sed -n 25p | tr -d ' ') ]] || fail "$1 draws on row 25: $(screen | sed -n 25p)"
}

# The program's process: the child of the pane's shell (from /proc, so that no
# process tools are needed).
program_pid() {
    local pane stat pid ppid
    pane=$(tm display-message -p -t qorp '#{pane_pid}')
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid _ <"$stat" 2>/dev/null || continue
        [[ $ppid == "$pane" ]] && echo "$pid"
    done
}

# --- Every screen leaves the 25th row alone (80x25) --------------------------
new_board rows
start_program "$dir"
wait_for "Configure report template"
row_25_blank "the main menu"
keys Down Enter
wait_for "Pick one to configure"
row_25_blank "the questionnaire list"
keys Enter
wait_for "Question # 1"
row_25_blank "the template editor"
keys F1
wait_for "Template Creation Help"
row_25_blank "the help window"
keys Space
keys NPage
wait_for "Question # 2"
keys NPage
wait_for "Question # 3"
keys NPage
wait_for "Template Created!"
row_25_blank "Template Created!"
keys Space
wait_for "Configure report template"
keys Escape
wait_for_exit >/dev/null
rm "$dir/qorprsps.txt"
start_program "$dir" -R
wait_for "<< Hit any key >>"
row_25_blank "the error window"
keys Space
wait_for_exit >/dev/null

# --- 80x24: the whole program works ------------------------------------------
rows=24
new_board small
start_program "$dir"
wait_for " and ENTER "  # the arrows are "^v" where the terminal has none
keys Down Enter
wait_for "Pick one to configure"
keys Enter
wait_for "Question # 1"
[[ $(screen | sed -n 24p) == "    └──────"* ]] || fail "80x24: the template frame's bottom is not on row 24"
keys F1
wait_for "Hit ESC to exit"
leave_with_escape "80x24"

# --- Too small at start: a notice, then the menu once it grows; ESC there ends
# the program with status 1 and says why -------------------------------------
columns=70 rows=20
start_program "$dir"
wait_for "Terminal too small: 80x24 needed"
tm resize-window -t qorp -x 80 -y 24
wait_for "Configure report template"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "grown: exit status $status"
start_program "$dir"
wait_for "Terminal too small"
keys Escape
status=$(wait_for_exit)
[[ $status == 1 ]] || fail "too small: exit status $status after ESC"
wait_for "the terminal is 70x20, smaller than the 80x24 needed"
terminal_restored || fail "too small: the terminal was not restored"
columns=80 rows=25

# --- No alternate screen (the Linux console, vt100): the program's drawing is
# cleared at exit, after ESC and after SIGQUIT --------------------------------
for term in linux vt100; do
    program_env="TERM=$term"
    start_program "$dir"
    wait_for "Configure report template"
    keys Escape
    status=$(wait_for_exit)
    [[ $status == 0 ]] || fail "TERM=$term: exit status $status"
    screen | grep -qF "Poll/Questionnaire" && fail "TERM=$term: the main menu stayed on the screen"
    terminal_restored || fail "TERM=$term: the cursor is hidden"
done
program_env="TERM=linux"
start_program "$dir"
wait_for "Configure report template"
kill -QUIT "$(program_pid)"
status=$(wait_for_exit)
[[ $status == 131 ]] || fail "SIGQUIT: exit status $status"
screen | grep -qF "Poll/Questionnaire" && fail "SIGQUIT: the main menu stayed on the screen"
terminal_restored || fail "SIGQUIT: the cursor is hidden"
program_env="TERM=tmux-256color"
start_program "$dir"
wait_for "Configure report template"
kill -QUIT "$(program_pid)"
wait_for_exit >/dev/null
terminal_restored || fail "SIGQUIT: the alternate screen is still on"

# --- Ctrl-Z gives the terminal back, bracketed paste off; after fg the program
# is whole again, paste mode on, and an arrow key still acts as one ------------
tm kill-server 2>/dev/null || true
socket=$work/tmux-stop.sock
rm -f "$work/status"
tm -f /dev/null new-session -d -s qorp -x 80 -y 25 -c "$dir" \
    "set -m; printf 'before the program\\n'; TERM=tmux-256color $(printf %q "$binary"); s=\$?;
     while [ \$s = 148 ]; do read -r _; fg; s=\$?; done; echo \$s >'$work/status'; exec sleep 600" \; \
    set-option -g escape-time 0
tm pipe-pane -O -t qorp "cat >>'$work/stop-output'"
# Bracketed paste as last switched: h on, l off.
paste_mode() { grep -ao $'\e\[?2004[hl]' "$work/stop-output" | tail -n 1 | tr -dc 'hl'; }
open_editor
keys C-z
wait_for "Stopped"
terminal_restored || fail "Ctrl-Z: the terminal was not given back"
[[ $(paste_mode) == l ]] || fail "Ctrl-Z: bracketed paste was left on"
keys Enter
wait_for "Question # 1"
[[ $(paste_mode) == h ]] || fail "fg: bracketed paste is not on again"
keys End Left
tm send-keys -t qorp -l "#"
wait_for "curry #"
leave_with_escape "after fg"
[[ $(paste_mode) == l ]] || fail "ESC: bracketed paste was left on"

# --- Without colours the selection bars show, whatever the message file says --
printf 'messages 2\n0 Main\n1 Display COLOR\n' >"$work/bbskrel.txt"
"$mcvtool" build "$work/bbskrel.txt" "$dir/bbskrel.mcv"
for env in "TERM=vt100" "TERM=tmux-256color NO_COLOR=1"; do
    program_env=$env
    start_program "$dir"
    wait_for "Configure report template"
    bar=$(screen -e | grep -F "Generate a report to disk")
    item=$(screen -e | grep -F "Configure report template")
    # What is set between the menu's left frame and each item's text.
    bar=${bar%%Generate*} item=${item%%Configure*}
    [[ ${bar##*│} == *7m* ]] || fail "$env: the bar is not reverse: $(cat -v <<<"$bar")"
    [[ ${item##*│} == *7m* ]] && fail "$env: the item is reverse too: $(cat -v <<<"$item")"
    keys Escape
    wait_for_exit >/dev/null
done
rm "$dir/bbskrel.mcv"

# --- Ins shows the block cursor, then the underline again; the terminal's own
# shape comes back at exit ------------------------------------------------------
program_env="TERM=tmux-256color"
start_program "$dir"
tm pipe-pane -O -t qorp "cat >>'$work/output'"
open_editor
keys Home IC
tm send-keys -t qorp -l "!"
wait_for "!pizza"
keys IC Escape
wait_for "Configure report template"
keys Escape
wait_for_exit >/dev/null
shapes=$(grep -ao $'\e\[[0-9] q' "$work/output" | tr -dc '0-9')
[[ $shapes == 4240 ]] || fail "cursor shapes sent (DECSCUSR numbers): $shapes"

echo "terminal_screens_test: 8 passed, 0 failed"
