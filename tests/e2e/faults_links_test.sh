#!/usr/bin/env bash
# Links and directories that a run must not be turned by: a root run in a board
# owned by another user does not write through that user's symlinks (the report
# and the catastrophe log); a chain of 40 links is followed and one of 41 is not;
# a writable report in a directory the user cannot write is rewritten in place,
# with a line on standard error. The planted links need root and a scratch user
# (status 77 otherwise); the rest runs as any user.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

# Runs the report in the directory, as the scratch user when one is given.
run_as() {
    local dir=$1 as=${2:-}
    status=0
    if [ -n "$as" ]; then
        (cd "$dir" && setpriv --reuid="$as" --regid="$as" --clear-groups -- \
            timeout 10 "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    else
        (cd "$dir" && timeout 10 "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") ||
            status=$?
    fi
    errors=$(cat "$work/stderr")
}

# A chain of n links from QORPLRPT.TXT to report.txt.
make_chain() {
    local dir=$1 n=$2 i
    for ((i = 1; i < n; i++)); do ln -s "hop$i" "$dir/hop$((i - 1))"; done
    ln -s report.txt "$dir/hop$((n - 1))"
    mv "$dir/hop0" "$dir/QORPLRPT.TXT"
}

# The kernel follows 40 links and refuses the 41st; so does the report.
for case in "40|0" "41|1"; do
    IFS='|' read -r n want <<<"$case"
    board=$work/chain$n
    make_board "$board"
    printf 'previous\r\n' >"$board/report.txt"
    make_chain "$board" "$n"
    run_as "$board"
    [ "$status" = "$want" ] || fail "$n links: exit status $status, not $want: $errors"
    if [ "$want" = 0 ]; then
        grep -q pizza "$board/report.txt" || fail "$n links: the report did not reach the file"
    else
        grep -qxF "Can't open QORPLRPT.TXT! (Too many levels of symbolic links)" "$work/stderr" ||
            fail "$n links: $errors"
        [ "$(cat "$board/report.txt")" = $'previous\r' ] || fail "$n links: the file changed"
    fi
    [ -L "$board/QORPLRPT.TXT" ] || fail "$n links: the first link was replaced"
done

# A board in a directory that refuses new files: a writable report is rewritten
# in place (the same file), one that is not writable is refused.
writable_report_checks() {
    local board=$1 as=$2
    local inode
    inode=$(stat -c %i "$board/QORPLRPT.TXT")
    run_as "$board" "$as"
    [ "$status" = 0 ] || fail "directory not writable: exit status $status: $errors"
    grep -q pizza "$board/QORPLRPT.TXT" || fail "directory not writable: no report"
    [ "$(stat -c %i "$board/QORPLRPT.TXT")" = "$inode" ] || fail "not rewritten in place"
    grep -q "QORPLRPT.TXT: no new file can be made beside it (Permission denied); rewritten in place, not replaced atomically" \
        "$work/stderr" || fail "directory not writable: nothing said: $errors"
    [ "$(ls -A "$board")" = "$(printf '%s\n' QORPLRPT.TXT qorpolls.mcv qorprsps.txt)" ] ||
        fail "directory not writable: $(ls -A "$board")"

    printf 'previous\r\n' >"$board/QORPLRPT.TXT"
    chmod 0444 "$board/QORPLRPT.TXT"
    run_as "$board" "$as"
    [ "$status" = 1 ] || fail "report not writable: exit status $status"
    grep -qxF "Can't open QORPLRPT.TXT! (Permission denied)" "$work/stderr" ||
        fail "report not writable: $errors"
    [ "$(cat "$board/QORPLRPT.TXT")" = $'previous\r' ] || fail "report not writable: it changed"
}

if [ "$(id -u)" != 0 ]; then
    board=$work/locked
    make_board "$board"
    printf 'previous\r\n' >"$board/QORPLRPT.TXT"
    chmod 0666 "$board/QORPLRPT.TXT"
    chmod 0555 "$board"
    writable_report_checks "$board" ""
    chmod 0755 "$board"
    [ "$failures" -eq 0 ] || exit 1
    echo "SKIP: needs root for a scratch user; planted links not tested"
    exit 77
fi

user=qorpl$$
cleanup() {
    userdel "$user" 2>/dev/null
    groupdel "$user" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
if ! { groupadd "$user" && useradd -M -N -g "$user" "$user"; } 2>/dev/null; then
    echo "SKIP: no scratch user could be made"
    exit 77
fi
chmod 755 "$work"

board=$work/locked
make_board "$board"
printf 'previous\r\n' >"$board/QORPLRPT.TXT"
chmod 0666 "$board/QORPLRPT.TXT"
writable_report_checks "$board" "$user"

# The user's board, in which the user links the report and the log to a file
# only root may write; root's run must not write there.
board=$work/planted
make_board "$board"
printf 'secret\n' >"$work/secret" && chmod 0600 "$work/secret"
ln -s "$work/secret" "$board/QORPLRPT.TXT"
ln -s "$work/secret" "$board/CATASTRO.TXT"
chown -R "$user:$user" "$board"
chown -h "$user:$user" "$board/QORPLRPT.TXT" "$board/CATASTRO.TXT"
run_as "$board"
[ "$status" = 1 ] || fail "planted report link: exit status $status: $errors"
grep -qxF "Can't open QORPLRPT.TXT! (Permission denied)" "$work/stderr" ||
    fail "planted report link: $errors"
# A fatal error (no message file) appends to the log: not through the link.
rm "$board/qorpolls.mcv"
run_as "$board"
[ "$status" = 90 ] || fail "planted log link: exit status $status: $errors"
grep -qxF "Can't open CATASTRO.TXT (Permission denied)" "$work/stderr" ||
    fail "planted log link: $errors"
[ "$(cat "$work/secret")" = secret ] || fail "root's file was written: $(head -c 200 "$work/secret")"
[ -L "$board/QORPLRPT.TXT" ] && [ -L "$board/CATASTRO.TXT" ] || fail "a planted link was replaced"

# root's own link in the same board is followed.
make_board "$board.own"
ln -s "$work/secret" "$board.own/QORPLRPT.TXT"
run_as "$board.own"
[ "$status" = 0 ] || fail "root's own link: exit status $status: $errors"
grep -q pizza "$work/secret" || fail "root's own link: the report did not reach its file"

finish faults_links
