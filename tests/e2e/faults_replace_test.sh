#!/usr/bin/env bash
# What a sysop set on the report survives its replacement: the mode (without
# set-ID bits), a symlink and the file it points at; a symlink to something that
# is not a regular file is refused; a hard link is split; a run killed while it
# writes leaves no temporary file.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

# No hidden temporary file in the directories given.
expect_no_leftover() {
    local what=$1 dir
    for dir in "${@:2}"; do
        ls -A "$dir" | grep -q '^\.' && fail "$what: temporary file left in $dir: $(ls -A "$dir")"
    done
}

# The report name as a symlink: a relative link into another directory, a chain
# of two links, a link whose target does not exist yet, a link in another case.
# Each stays a link, and the file at its end gets the report and keeps its mode.
cases=(
    "QORPLRPT.TXT|../out/report.txt|out/report.txt"
    "QORPLRPT.TXT|../out/link2|out/report.txt"
    "QORPLRPT.TXT|../out/new.txt|out/new.txt"
    "qorplrpt.txt|$work/links/out/report.txt|out/report.txt"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name link end <<<"$case"
    rm -rf "$work/links" && mkdir -p "$work/links/out"
    board=$work/links/board
    make_board "$board"
    printf 'previous\r\n' >"$work/links/out/report.txt"
    chmod 0604 "$work/links/out/report.txt"
    ln -s report.txt "$work/links/out/link2"
    ln -s "$link" "$board/$name"
    run_report "$board"
    what="symlink $name -> $link"
    [ "$status" = 0 ] || fail "$what: exit status $status: $errors"
    [ "$(readlink "$board/$name")" = "$link" ] || fail "$what: the link was replaced"
    grep -qs pizza "$work/links/$end" || fail "$what: $end has no report"
    [ "$end" = out/new.txt ] || [ "$(stat -c %a "$work/links/$end")" = 604 ] ||
        fail "$what: mode $(stat -c %a "$work/links/$end"), not 604"
    expect_no_leftover "$what" "$board" "$work/links/out"
done

# Set-ID bits are dropped, the rest of the mode is kept.
board=$work/setid
make_board "$board"
printf 'previous\r\n' >"$board/QORPLRPT.TXT"
chmod 6754 "$board/QORPLRPT.TXT"
run_report "$board"
[ "$status" = 0 ] || fail "set-ID: exit status $status: $errors"
[ "$(stat -c %a "$board/QORPLRPT.TXT")" = 754 ] ||
    fail "set-ID: mode $(stat -c %a "$board/QORPLRPT.TXT"), not 754"

# A symlink to a FIFO: refused at once, and the FIFO stays.
board=$work/fifo
make_board "$board"
mkfifo "$board/pipe"
ln -s pipe "$board/QORPLRPT.TXT"
run_report "$board"
[ "$status" = 1 ] || fail "link to a FIFO: exit status $status, not 1"
grep -qxF "Can't open QORPLRPT.TXT! (Not a regular file)" "$work/stderr" || fail "link to a FIFO: $errors"
[ -p "$board/pipe" ] && [ -L "$board/QORPLRPT.TXT" ] || fail "link to a FIFO: it was replaced"

# A hard link is split: the other name keeps the previous report.
board=$work/hardlink
make_board "$board"
printf 'previous\r\n' >"$board/QORPLRPT.TXT"
ln "$board/QORPLRPT.TXT" "$board/other.txt"
run_report "$board"
grep -q pizza "$board/QORPLRPT.TXT" || fail "hard link: no report"
[ "$(cat "$board/other.txt")" = $'previous\r' ] || fail "hard link: the other name changed"

# Killed while the report is written: nothing is left beside it. The run is on a
# tmpfs in a private mount namespace, where every kernel makes unnamed files;
# the kill comes when the unnamed file shows among the program's open files.
# (It gets a hidden name only for the instant before the rename; a kill within
# that instant can leave it, as the README says, so it is not what triggers.)
if ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP: no private mount namespace here; a killed run is not tested"
    finish faults_replace
fi
make_board "$work/killed"
awk 'BEGIN { for (i = 0; i < 300000; i++)
    printf "FOOD    %02d USER%-25d M P distinct answer number %d\r\n", 1 + i % 20, i, i }' \
    >"$work/killed/qorprsps.txt"
# A whole report of this board, for a kill that came after the new file was in
# place (the program may be between the rename and its exit).
cp -a "$work/killed" "$work/whole"
(cd "$work/whole" && "$binary" -R </dev/null >/dev/null 2>&1)
printf 'previous\r\n' >"$work/killed/QORPLRPT.TXT"

# In the namespace: copies the board onto a tmpfs at $work/mnt, kills runs there
# until one is caught writing, and keeps what the run left.
killed_run() {
    local board=$work/mnt caught=0 program
    mkdir -p "$board" && mount -t tmpfs -o size=256m tmpfs "$board" && cp -a "$1/." "$board/"
    writing() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF "$board/"'#'; }
    running() { grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$1/status"; }
    for _ in 1 2 3 4 5; do
        (cd "$board" && exec "$binary" -R </dev/null >/dev/null 2>&1) &
        program=$!
        while [ "$caught" = 0 ] && running "$program"; do
            writing "$program" && kill -9 "$program" && caught=1
        done
        wait "$program" 2>/dev/null
        [ "$caught" = 1 ] && break
    done
    echo "$caught" >"$work/caught"
    ls -A "$board" >"$work/listing"
    cp "$board/QORPLRPT.TXT" "$work/after"
}
export binary work
unshare -m --propagation private bash -c "$(declare -f killed_run); killed_run \"\$1\"" _ \
    "$work/killed"
if [ "$(cat "$work/caught")" = 1 ]; then
    grep -q '^\.' "$work/listing" && fail "killed while writing: left $(cat "$work/listing")"
    [ "$(cat "$work/after")" = $'previous\r' ] ||
        [ "$(stat -c %s "$work/after")" = "$(stat -c %s "$work/whole/QORPLRPT.TXT")" ] ||
        fail "killed: the report is neither the previous one nor a whole one"
else
    echo "NOTE: the run always ended before it could be killed while writing"
fi

finish faults_replace
