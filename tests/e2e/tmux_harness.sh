# Shared by the terminal tests: runs the program in a private tmux server at
# 80x25, waits for texts on its screen and for its exit status.
# Source it with the qorplrpt binary as $1; it sets binary, board and work.

binary=$(realpath "$1")
board=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples/board" && pwd)
command -v tmux >/dev/null || { echo "FAIL: tmux is needed for this test" >&2; exit 1; }

work=$(mktemp -d)
runs=0
# Set before start_program: environment assignments for the program (such as
# "TERM=vt100 LC_ALL=C") and the terminal's size. QORP_TMUX_ENV and
# QORP_TMUX_ROWS give other defaults, to run the whole suite on another
# terminal, locale or height.
program_env=${QORP_TMUX_ENV:-}
columns=80 rows=${QORP_TMUX_ROWS:-25}
socket=$work/tmux-0.sock
export LC_ALL=C.UTF-8
unset NO_COLOR TMUX

tm() { tmux -S "$socket" "$@"; }

# Ends the test as skipped (CTest's code 77) when a terminal description is missing.
need_terminfo() {
    local term
    for term in "$@"; do
        infocmp "$term" >/dev/null 2>&1 || { echo "SKIP: no terminfo for $term" >&2; exit 77; }
    done
}
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    screen 2>/dev/null >&2 || true
    exit 1
}

# The screen as text. Outside a UTF-8 locale the program draws frames, blocks
# and arrows from the terminal's line-drawing set, which tmux shows as the
# set's ASCII letters between SO and SI; they are turned back into the glyphs
# they stand for, so that the tests read one screen whatever the locale.
# "screen -e" keeps the other escape sequences (colours, reverse).
screen() {
    local keep=0
    [[ ${1:-} == -e ]] && keep=1 && shift
    tm capture-pane -p -e -t qorp "$@" | KEEP=$keep perl -0777 -pe '
        BEGIN {
            %glyph = ("j", "┘", "k", "┐", "l", "┌", "m", "└", "n", "┼", "q", "─",
                      "t", "├", "u", "┤", "v", "┴", "w", "┬", "x", "│", "a", "▒",
                      "0", "█", "`", "◆", "f", "°", "g", "±", "~", "·", "y", "≤",
                      "z", "≥", "{", "π", "}", "£", "+", "→", ",", "←", "-", "↑",
                      ".", "↓");
            $csi = qr/\e\[[0-9;:?]*[ -\/]*[@-~]/;
        }
        my $set = 0;
        s/($csi)|([\x0e\x0f])|(.)/
            defined $1 ? ($ENV{KEEP} ? $1 : "")
            : defined $2 ? (($set = $2 eq "\x0e"), "")[1]
            : $set && exists $glyph{$3} ? $glyph{$3} : $3/gse;
        s/ +$//mg unless $ENV{KEEP};'
}
keys() { tm send-keys -t qorp "$@"; }

# True when the program runs in a UTF-8 locale (it then draws every glyph
# itself; elsewhere frames and blocks come from the line-drawing set, and text
# it prints after the screen, ASCII stand-ins such as "#" for blocks).
program_utf8() { env $program_env locale charmap 2>/dev/null | grep -qix 'utf-8'; }

# Polls the screen, for at most 10 s, until it shows the text (fixed string)...
wait_for() { poll_screen shown "$1" "did not appear"; }
# ...or until it no longer shows it.
wait_gone() { poll_screen gone "$1" "stayed"; }

poll_screen() {
    local deadline=$((SECONDS + 10)) state
    while :; do
        state=gone
        screen | grep -qF -- "$2" && state=shown
        [[ $state == "$1" ]] && return 0
        ((SECONDS < deadline)) || fail "\"$2\" $3"
        sleep 0.05
    done
}

# Polls until the program has ended and prints its exit status.
wait_for_exit() {
    local deadline=$((SECONDS + 10))
    until [[ -s $work/status ]]; do
        ((SECONDS < deadline)) || fail "the program did not end"
        sleep 0.05
    done
    cat "$work/status"
}

# Runs the program with its arguments in a fresh terminal (80x25 unless set) in the given
# directory, below the line "before the program". The pane's shell writes the
# exit status to $work/status and stays, so that the terminal is seen as the
# program left it (tmux's own #{pane_dead_status} now and then never arrives,
# and a dead pane is changed by tmux itself). Each run gets a server of its
# own, since a killed server may still hold its socket a moment.
start_program() {
    local dir=$1 command
    shift
    tm kill-server 2>/dev/null || true
    runs=$((runs + 1))
    socket=$work/tmux-$runs.sock
    rm -f "$work/status"
    printf -v command '%q ' "$binary" "$@"
    tm -f /dev/null new-session -d -s qorp -x "$columns" -y "$rows" -c "$dir" \
        "printf 'before the program\\n'; $program_env $command; echo \$? >'$work/status'; exec sleep 600" \; \
        set-option -g escape-time 0
}

# From the main menu to question 1 of the first questionnaire's template editor.
open_editor() {
    wait_for "Configure report template"
    keys Down Enter
    wait_for "Pick one to configure"
    keys Enter
    wait_for "Question # 1"
}

# Pages on with PgDn from question $1 (the one after the question shown) until
# "Template Created!": it must come by question 20.
page_to_end() {
    local question label deadline
    for ((question = $1; ; ++question)); do
        screen | grep -qF "Template Created!" && return
        ((question <= 20)) || fail "the editor did not end after question 20"
        printf -v label '%2d' "$question"
        deadline=$((SECONDS + 10))
        until screen | grep -qE "Question #$label|Template Created!"; do
            ((SECONDS < deadline)) || fail "neither question $label nor the end appeared"
            sleep 0.05
        done
        screen | grep -qF "Template Created!" || keys NPage
    done
}

# From the editor back to the main menu and out with ESC: status 0 and the
# terminal as it was, or a failure naming what.
leave_with_escape() {
    local status
    keys Escape
    wait_for "Configure report template"
    keys Escape
    status=$(wait_for_exit)
    [[ $status == 0 ]] || fail "$1: exit status $status"
    terminal_restored || fail "$1: the terminal was not restored"
}

# The terminal is as it was before the program: alternate screen off, cursor shown.
terminal_restored() {
    [[ $(tm display-message -p -t qorp '#{alternate_on} #{cursor_flag}') == "0 1" ]]
}
