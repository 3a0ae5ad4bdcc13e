#!/usr/bin/env bash
# The fatal report in a real terminal (tmux at 80x25): without "qorpolls.mcv"
# the catastrophe box is shown, its rows stay readable after the program ends,
# the entry is appended to CATASTRO.TXT and the exit status is 90.
# Arguments: the qorplrpt binary and its directory.
set -euo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

dir=$work/board
mkdir "$dir"
printf 'an earlier entry\r\n' >"$dir/CATASTRO.TXT"

start_program "$dir" -R
status=$(wait_for_exit)
[[ $status == 90 ]] || fail "exit status $status, not 90"

# The box was drawn on the terminal's alternate screen; its rows are printed
# on the terminal's own screen as the program ends, below what was there.
shown=$(screen)
[[ $(head -n 1 <<<"$shown") == "before the program" ]] || fail "the terminal's screen was not given back"
grep -qF 'CANNOT FIND "qorpolls.mcv"' <<<"$shown" || fail "no message in the box"
grep -qF "Unexpected exit, no recovery method supplied..." <<<"$shown" || fail "no final message"
# The rows are printed as text: the block glyphs, or "#" outside UTF-8.
full=█ upper=▀ lower=▄
program_utf8 || full=# upper=# lower=#
[[ $(sed -n 2p <<<"$shown") =~ ^"       $full$upper$upper"+"$full"$ ]] || fail "no top of the box"
[[ $(sed -n 10p <<<"$shown") =~ ^"       $full$lower$lower"+"$full"$ ]] || fail "no bottom of the box"
grep -qE "^       $full $full  [0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} +$full $full\$" <<<"$shown" ||
    fail "no date and time in the box"
terminal_restored || fail "the alternate screen is still on or the cursor hidden"

log=$(cat "$dir/CATASTRO.TXT")
first=$(head -n 1 <<<"$log")
[[ $first == $'an earlier entry\r' ]] || fail "the earlier entry changed: $first"
entry=$(sed -n 2p <<<"$log")
[[ $entry =~ ^[0-9]{2}-[A-Z]{3}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ CANNOT\ FIND\ \"qorpolls.mcv\"$'\r'$ ]] ||
    fail "CATASTRO.TXT entry is '$entry'"
[[ $(wc -l <"$dir/CATASTRO.TXT") == 2 ]] || fail "CATASTRO.TXT has $(wc -l <"$dir/CATASTRO.TXT") lines, not 2"

echo "terminal_fatal_box_test: 1 passed, 0 failed"
