#!/usr/bin/env bash
# A TERM without a terminal description (tmux at 80x25): the program uses the
# built-in xterm one and says so after the run. Where no description loads at
# all, the menu says why and ends with status 1, and "-R" still writes the
# report.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

dir=$work/board
cp -R "$board" "$dir"

# --- An emulator whose description is missing --------------------------------
program_env="TERM=xterm-kitty"
start_program "$dir"
wait_for "Configure report template"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "TERM=xterm-kitty: exit status $status"
wait_for "no terminal description for TERM=xterm-kitty; xterm-256color was used."
terminal_restored || fail "TERM=xterm-kitty: the terminal was not restored"

# --- No description at all: the terminal description directories are hidden
# in a private mount namespace (root only) -----------------------------------
dirs=()
for d in /etc/terminfo /lib/terminfo /usr/share/terminfo /usr/lib/terminfo; do
    [[ -d $d ]] && dirs+=("$d")
done
if ! unshare -m true 2>/dev/null; then
    echo "terminal_description_test: SKIP the case without any description (needs unshare -m)"
    exit 77
fi
cat >"$work/no_terminfo.sh" <<SCRIPT
#!/bin/sh
for d in ${dirs[*]}; do mount -t tmpfs none "\$d" || exit 99; done
exec "\$@"
SCRIPT
chmod +x "$work/no_terminfo.sh"
program_env="TERM=xterm-kitty HOME=$work TERMINFO= TERMINFO_DIRS= unshare -m $work/no_terminfo.sh"
start_program "$dir"
status=$(wait_for_exit)
[[ $status == 1 ]] || fail "no description: exit status $status"
wait_for "no terminal description for TERM=xterm-kitty, nor for xterm: no menu."
start_program "$dir" -R
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "no description, -R: exit status $status"
grep -qF "FAVFOOD" "$dir/QORPLRPT.TXT" || fail "no description, -R: no report"

echo "terminal_description_test: 2 passed, 0 failed"
