#!/usr/bin/env bash
# Owner, group and write permission of the report, with a scratch user and
# groups: a root run keeps the owner and group; a user may not replace a report
# that user could not write; where the group cannot be kept, standard error says
# so and the new group may do no more than others. Needs root (status 77: skipped).
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

[ "$(id -u)" = 0 ] || { echo "SKIP: needs root for a scratch user"; exit 77; }
user=qorp$$ group=qorp$$ other_group=qorpo$$
cleanup() {
    userdel "$user" 2>/dev/null
    groupdel "$group" 2>/dev/null
    groupdel "$other_group" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
if ! { groupadd "$group" && groupadd "$other_group" && useradd -M -N -g "$group" "$user"; } 2>/dev/null; then
    echo "SKIP: no scratch user could be made"
    exit 77
fi
chmod 755 "$work"

make_board() {
    mkdir -p "$1"
    make_polls "$1/qorpolls.mcv" '4 FOOD'
    printf 'FOOD    01 USER1                          M P pizza\r\n' >"$1/qorprsps.txt"
    printf 'previous\r\n' >"$1/QORPLRPT.TXT"
    chown -R "$user:$group" "$1"
}

# Runs qorplrpt -R in the directory, as root or as the scratch user.
run_report() {
    local dir=$1 as=$2
    status=0
    if [ "$as" = root ]; then
        (cd "$dir" && "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    else
        (cd "$dir" && setpriv --reuid="$user" --regid="$group" --clear-groups -- \
            "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    fi
    errors=$(cat "$work/stderr")
}

attributes() { stat -c '%U:%G %a' "$1"; }

# A root run on the user's report: owner, group and mode stay.
board=$work/root-run
make_board "$board"
chown "$user:$other_group" "$board/QORPLRPT.TXT" && chmod 0640 "$board/QORPLRPT.TXT"
run_report "$board" root
[ "$status" = 0 ] || fail "root run: exit status $status: $errors"
grep -q pizza "$board/QORPLRPT.TXT" || fail "root run: no report"
[ "$(attributes "$board/QORPLRPT.TXT")" = "$user:$other_group 640" ] ||
    fail "root run: $(attributes "$board/QORPLRPT.TXT"), not $user:$other_group 640"

# The user's own read-only report in the user's directory: refused as the
# report's own open for writing would be.
board=$work/read-only
make_board "$board"
chmod 0444 "$board/QORPLRPT.TXT"
run_report "$board" "$user"
[ "$status" = 1 ] || fail "read-only: exit status $status, not 1"
grep -qxF "Can't open QORPLRPT.TXT! (Permission denied)" "$work/stderr" || fail "read-only: $errors"
[ "$(cat "$board/QORPLRPT.TXT")" = $'previous\r' ] || fail "read-only: the report changed"

# root's report, group read-write for a group the user is not in, writable by
# others: the user may replace it, but neither its owner nor its group can stay.
# The user's own group must not get the old group's read access.
board=$work/foreign-group
make_board "$board"
chown "root:$other_group" "$board/QORPLRPT.TXT" && chmod 0662 "$board/QORPLRPT.TXT"
run_report "$board" "$user"
[ "$status" = 0 ] || fail "foreign group: exit status $status: $errors"
grep -q pizza "$board/QORPLRPT.TXT" || fail "foreign group: no report"
[ "$(attributes "$board/QORPLRPT.TXT")" = "$user:$group 622" ] ||
    fail "foreign group: $(attributes "$board/QORPLRPT.TXT"), not $user:$group 622"
grep -q "QORPLRPT.TXT: owner and group 0:[0-9]* not kept" "$work/stderr" ||
    fail "foreign group: nothing said on standard error: $errors"

finish faults_ownership
