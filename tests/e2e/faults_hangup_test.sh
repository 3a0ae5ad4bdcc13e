#!/usr/bin/env bash
# The terminal goes away while the program waits for a key (the session is
# closed, or the program gets a hang-up signal): it ends without touching the
# files it was not asked to write. No report, no catastrophe log, the template
# file as it was, no temporary file.
# Arguments: the qorplrpt binary and its directory.
set -uo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

wait_for() {
    local deadline=$((SECONDS + 15))
    until screen | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || { fail "\"$1\" did not appear"; return 1; }
        sleep 0.05
    done
}

# Starts the program in a fresh copy of the sample board with a template file.
start_in_copy() {
    tm kill-server 2>/dev/null
    dir=$work/$1
    rm -rf "$dir" && cp -R "$board" "$dir"
    find "$dir" -maxdepth 1 \( -iname qorplrpt.txt -o -iname catastro.txt \) -delete
    printf 'FAVFOOD 01 pizza* sushi\r\n' >"$dir/QORPLRPT.SPC"
    printf 'FAVFOOD  1 ANN                           F P pizza\r\n' >"$dir/qorprsps.txt"
    before=$(cd "$dir" && sha256sum QORPLRPT.SPC qorprsps.txt qorpolls.mcv)
    tm -f /dev/null new-session -d -s qorp -x 80 -y 25 -c "$dir" "exec $(printf %q "$binary")"
    pid=$(tm list-panes -t qorp -F '#{pane_pid}')
}

# Waits until the program has ended, then checks what it left.
check_untouched() {
    local what=$1 deadline=$((SECONDS + 15))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < deadline)) || { fail "$what: the program did not end"; kill -9 "$pid"; break; }
        sleep 0.05
    done
    [ -e "$dir/QORPLRPT.TXT" ] && fail "$what: a report was written"
    [ -e "$dir/CATASTRO.TXT" ] && fail "$what: a catastrophe was logged: $(cat "$dir/CATASTRO.TXT")"
    [ "$(cd "$dir" && sha256sum QORPLRPT.SPC qorprsps.txt qorpolls.mcv)" = "$before" ] ||
        fail "$what: an input file changed"
    ls -A "$dir" | grep -q '^\.' && fail "$what: temporary file left: $(ls -A "$dir")"
}

# The session closes while the main menu waits.
start_in_copy menu
wait_for "Generate a report to disk" && tm kill-session -t qorp
check_untouched "session closed at the main menu"

# A hang-up signal in the template editor, with a changed pattern not yet saved.
start_in_copy editor
if wait_for "Configure report template"; then
    tm send-keys -t qorp Down Enter
    wait_for "Pick one to configure" && tm send-keys -t qorp Enter
    wait_for "Question # 1" && tm send-keys -t qorp -l "changed"
    wait_for "changed" && kill -HUP "$pid"
fi
check_untouched "hang-up in the template editor"

# The session closes on the help window of the editor.
start_in_copy help
if wait_for "Configure report template"; then
    tm send-keys -t qorp Down Enter
    wait_for "Pick one to configure" && tm send-keys -t qorp Enter
    wait_for "Question # 1" && tm send-keys -t qorp -l "x" && tm send-keys -t qorp F1
    sleep 0.5
    tm kill-session -t qorp
fi
check_untouched "session closed on the help window"

[ "$failures" -eq 0 ] && echo "faults_hangup: all checks passed"
exit $((failures > 0))
