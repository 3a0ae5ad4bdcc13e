#!/usr/bin/env bash
# Whatever a terminal sends, the program goes on (tmux at 80x25): characters
# code page 437 lacks and invalid bytes, typed or pasted between ASCII letters,
# leave the editor running and only the ASCII in the saved template; a paste's
# line breaks act as nothing; keypad Enter moves on; Ins changes the cursor
# shape while the program waits for the next key; the cursor is visible after
# F1 and F2 in insert mode; Alt+O before a letter stays two keys; the
# too-small notice wraps; a terminal without cursor addressing is refused.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"
need_terminfo tmux-256color screen-256color
command -v tic >/dev/null || { echo "SKIP: tic is needed for this test" >&2; exit 77; }

hex() { tm send-keys -t qorp -H "$@"; }
text() { tm send-keys -t qorp -l "$1"; }
in_editor() { screen | grep -qF "Question # $1" || fail "$2: the editor was left"; }
cursor_shown() { [[ $(tm display-message -p -t qorp '#{cursor_flag}') == 1 ]]; }

# Polls until the template field (row 21) holds exactly this text.
wait_field() {
    local deadline=$((SECONDS + 10)) row
    while :; do
        row=$(screen | sed -n 22p)
        row=${row#*│ }
        row=${row%%│*}
        [[ ${row%"${row##*[! ]}"} == "$1" ]] && return
        ((SECONDS < deadline)) || fail "the field shows \"$row\", not \"$1\""
        sleep 0.05
    done
}

new_board() {
    dir=$work/$1
    cp -R "$board" "$dir"
}

# Empties the field of question 1.
clear_field() {
    hex 1b 5b 31 7e
    hex $(for _ in {1..68}; do echo 1b 5b 33 7e; done)
    wait_field ""
}

# --- Typed and pasted characters code page 437 lacks, an invalid byte --------
new_board typed
start_program "$dir"
open_editor
clear_field
field=""
for piece in a "’" b "€" c "漢" d "é" e; do
    text "$piece"
    [[ $piece == [a-z] ]] && field+=$piece && wait_field "$field"
    in_editor 1 "after typing $piece"
done
hex e9
text f
field+=f
wait_field "$field"
in_editor 1 "after an invalid byte"
# A paste: bracketed, since the program asks for it; its line break is no Enter.
tm set-buffer -b clip "$(printf 'g’h€i漢jék\nl\351m')"
tm paste-buffer -p -b clip -t qorp
field+=ghijklm
wait_field "$field"
in_editor 1 "after a paste"
keys Enter
page_to_end 2
keys Space
wait_for "Generate a report to disk"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "typed characters: exit status $status"
grep -qx $'FAVFOOD 01 abcdefghijklm\r' "$dir/QORPLRPT.SPC" ||
    fail "QORPLRPT.SPC: $(cat -v "$dir/QORPLRPT.SPC")"

# --- Keypad Enter (LF from tmux), Alt+O, PuTTY's rxvt End, SCO F1 (overwriting) -
new_board keypad
program_env="ESCDELAY=50"
start_program "$dir"
open_editor
keys KPEnter
wait_for "Question # 2"
hex 1b 5b 48
hex 1b 4f
sleep 1 # a person's pause after Alt+O, well past the wait for a sequence
text "k"
wait_field "k* n* *"
hex 1b 4f 77
text ">"
wait_field "k* n* *>"
hex 1b 5b 4d
wait_for "Template Creation Help"
keys Space
in_editor 2 "after SCO F1"
leave_with_escape "keypad"
program_env=""

# --- Ins sends its cursor shape before the next key is read; the cursor is
# visible after F1, F2 and the too-small notice in insert mode, with and
# without DECSCUSR --------------------------------------------------------------
for term in tmux-256color screen-256color; do
    new_board "cursor-$term"
    program_env="TERM=$term"
    : >"$work/output"
    start_program "$dir"
    tm pipe-pane -O -t qorp "cat >>'$work/output'"
    open_editor
    keys IC
    if [[ $term == tmux-256color ]]; then
        deadline=$((SECONDS + 10))
        until grep -qa $'\e\[2 q' "$work/output"; do
            ((SECONDS < deadline)) || fail "$term: no block cursor sent after Ins"
            sleep 0.05
        done
    fi
    cursor_shown || fail "$term: no cursor in insert mode"
    keys F1
    wait_for "Template Creation Help"
    keys Space
    wait_gone "Template Creation Help"
    in_editor 1 "$term, after F1"
    cursor_shown || fail "$term: no cursor after F1 in insert mode"
    keys F2
    wait_for "Hit any key to return to the template"
    keys Space
    wait_gone "Hit any key to return to the template"
    in_editor 1 "$term, after F2"
    cursor_shown || fail "$term: no cursor after F2 in insert mode"
    tm resize-window -t qorp -x 60 -y 20
    wait_for "Terminal too small"
    tm resize-window -t qorp -x "$columns" -y "$rows"
    wait_gone "Terminal too small"
    in_editor 1 "$term, after a resize"
    cursor_shown || fail "$term: no cursor after the too-small notice in insert mode"
    tm pipe-pane -t qorp
    leave_with_escape "$term cursor"
done
program_env=""

# --- The too-small notice wraps its words --------------------------------------
new_board small
columns=30 rows=10
start_program "$dir"
wait_for "Terminal too small: 80x24"
wait_for "needed (ESC quits)"
keys Escape
status=$(wait_for_exit)
[[ $status == 1 ]] || fail "too small: exit status $status"
columns=80 rows=${QORP_TMUX_ROWS:-25}

# --- A terminal that cannot place its cursor is refused with a reason ----------
new_board glass
mkdir -p "$work/terminfo"
printf 'glasstty|a terminal without cursor addressing,\n\tam, cols#80, lines#24,\n\tbel=^G, cr=\\r, cub1=^H, cud1=\\n,\n' >"$work/glass.ti"
tic -o "$work/terminfo" "$work/glass.ti"
program_env="TERMINFO=$work/terminfo TERM=glasstty"
start_program "$dir"
status=$(wait_for_exit)
[[ $status == 1 ]] || fail "TERM=glasstty: exit status $status"
wait_for "TERM=glasstty cannot move the cursor: no menu."

echo "terminal_input_test: 6 passed, 0 failed"
