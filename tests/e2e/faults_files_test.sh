#!/usr/bin/env bash
# The report cannot be replaced: a directory where it should go, a read-only
# directory, a disk that fills up while it is written. Each run ends in the error
# window with its message and status 1, the previous report stays as it was, and
# no temporary file is left behind.
# Arguments: the qorplrpt binary and its directory (where mcvtool is built too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"

# A board whose report is about 100 KB: many distinct answers.
make_board() {
    mkdir -p "$1"
    make_polls "$1/qorpolls.mcv" '4 FOOD'
    awk 'BEGIN { for (i = 0; i < 1200; i++)
        printf "FOOD    %02d USER%-25d M P distinct answer number %d\r\n", 1 + i % 20, i, i }' \
        >"$1/qorprsps.txt"
    printf 'previous report\r\n' >"$1/QORPLRPT.TXT"
}

# Runs qorplrpt -R in the directory and checks the failure it must end with.
expect_failure() {
    local dir=$1 message=$2 what=$3 status=0
    (cd "$dir" && "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1"
    grep -qxF "$message" "$work/stderr" || fail "$what: no \"$message\": $(cat "$work/stderr")"
    ls -A "$dir" | grep -q '^\.' && fail "$what: temporary file left: $(ls -A "$dir")"
}

# A non-empty directory in the report's place.
board=$work/isdir
make_board "$board"
rm "$board/QORPLRPT.TXT"
mkdir "$board/QORPLRPT.TXT" && echo kept >"$board/QORPLRPT.TXT/inside"
expect_failure "$board" "Can't open QORPLRPT.TXT! (Is a directory)" "directory in the report's place"
[ "$(cat "$board/QORPLRPT.TXT/inside")" = kept ] || fail "the directory was changed"

# Read-only and full file systems need a private mount namespace (root).
if ! unshare -m --propagation private true 2>/dev/null; then
    [ "$failures" -eq 0 ] || exit 1
    echo "SKIP: no private mount namespace here; read-only and full disk not tested"
    exit 77
fi

# Runs this script's function in a private mount namespace with a tmpfs at $2.
in_namespace() {
    unshare -m --propagation private bash -c "$(declare -f); $1" _ "${@:2}"
}

# In the namespace: a tmpfs of the size at $work/mnt holding a copy of the board.
mount_board() {
    mkdir -p "$work/mnt" && mount -t tmpfs -o size="$1" tmpfs "$work/mnt"
    cp -a "$2/." "$work/mnt/"
}

# In the namespace: runs qorplrpt -R on the tmpfs and keeps its exit status, the
# report and the list of files outside it.
run_on_mount() {
    local status=0
    (cd "$work/mnt" && "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    echo "$status" >"$work/status"
    cp "$work/mnt/QORPLRPT.TXT" "$work/after"
    ls -A "$work/mnt" >"$work/listing"
}

# The run ended with status 1 and the message, and the previous report is intact.
expect_kept_report() {
    local message=$1 what=$2
    [ "$(cat "$work/status")" -eq 1 ] || fail "$what: exit status $(cat "$work/status"), not 1"
    grep -qxF "$message" "$work/stderr" || fail "$what: $(cat "$work/stderr")"
    cmp -s "$work/previous" "$work/after" || fail "$what: the previous report changed"
}

board=$work/readonly
make_board "$board"
cp "$board/QORPLRPT.TXT" "$work/previous"
export binary work
in_namespace '
    set -u
    mount_board 4m "$1"
    mount -o remount,ro "$work/mnt"
    run_on_mount
' "$board"
expect_kept_report "Can't open QORPLRPT.TXT! (Read-only file system)" read-only

# A disk with space for the inputs and a few KB more: the report fills it up half
# way through its writing.
board=$work/full
make_board "$board"
in_namespace '
    set -u
    mount_board 512k "$1"
    dd if=/dev/zero of="$work/mnt/filler" bs=4k \
        count=$(( $(df -k --output=avail "$work/mnt" | tail -1) / 4 - 4 )) 2>/dev/null
    run_on_mount
' "$board"
expect_kept_report "Can't write QORPLRPT.TXT! (No space left on device)" "full disk"
grep -q '^\.' "$work/listing" && fail "full disk: temporary file left: $(cat "$work/listing")"

finish faults_files
