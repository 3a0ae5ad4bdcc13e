#!/usr/bin/env bash
# The template file cannot be replaced (a non-empty directory stands where it
# should go): the template editor shows "Can't save QORPLRPT.SPC!" instead of
# "Template Created!", and the directory and every other file stay as they were,
# with no temporary file left behind.
# Arguments: the qorplrpt binary and its directory.
set -uo pipefail

binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
board=$here/../../examples/board
command -v tmux >/dev/null || { echo "FAIL: tmux is needed for this test" >&2; exit 1; }

work=$(mktemp -d)
socket=$work/tmux.sock
export LC_ALL=C.UTF-8
unset NO_COLOR TMUX
tm() { tmux -S "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    tm capture-pane -p -t qorp 2>/dev/null >&2
    exit 1
}
screen() { tm capture-pane -p -t qorp 2>/dev/null; }
wait_for() {
    local deadline=$((SECONDS + 15))
    until screen | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || fail "\"$1\" did not appear"
        sleep 0.05
    done
}

dir=$work/board
cp -R "$board" "$dir"
find "$dir" -maxdepth 1 -iname qorplrpt.spc -delete
mkdir "$dir/QORPLRPT.SPC" && echo kept >"$dir/QORPLRPT.SPC/inside"
before=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
tm -f /dev/null new-session -d -s qorp -x 80 -y 25 -c "$dir" \
    "$(printf %q "$binary"); echo \$? >$(printf %q "$work/status"); sleep 60" \; \
    set-option -g escape-time 0

wait_for "Configure report template"
tm send-keys -t qorp Down Enter
wait_for "Pick one to configure"
tm send-keys -t qorp Enter
wait_for "Question # 1"
tm send-keys -t qorp -l "pizza*"
for _ in $(seq 1 25); do
    screen | grep -qF "Can't save QORPLRPT.SPC!" && break
    screen | grep -qF "Template Created!" && fail "a save that failed was reported as done"
    tm send-keys -t qorp Enter
    sleep 0.2
done
wait_for "Can't save QORPLRPT.SPC!"
tm send-keys -t qorp Enter
wait_for "Generate a report to disk"
tm send-keys -t qorp Escape
deadline=$((SECONDS + 15))
until [ -s "$work/status" ]; do
    ((SECONDS < deadline)) || fail "the program did not end"
    sleep 0.05
done

after=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "files changed: $after"
ls -A "$dir" | grep -q '^\.' && fail "temporary file left: $(ls -A "$dir")"
echo "faults_template: all checks passed"
