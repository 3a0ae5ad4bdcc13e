#!/usr/bin/env bash
# The template file cannot be replaced (a non-empty directory stands where it
# should go): the template editor shows "Can't save QORPLRPT.SPC!" instead of
# "Template Created!", and the directory and every other file stay as they were,
# with no temporary file left behind.
# Arguments: the qorplrpt binary and its directory.
set -uo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

dir=$work/board
cp -R "$board" "$dir"
find "$dir" -maxdepth 1 -iname qorplrpt.spc -delete
mkdir "$dir/QORPLRPT.SPC" && echo kept >"$dir/QORPLRPT.SPC/inside"
before=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
start_program "$dir"

wait_for "Configure report template"
keys Down Enter
wait_for "Pick one to configure"
keys Enter
wait_for "Question # 1"
keys -l "pizza*"
for _ in $(seq 1 25); do
    screen | grep -qF "Can't save QORPLRPT.SPC!" && break
    screen | grep -qF "Template Created!" && fail "a save that failed was reported as done"
    keys Enter
    sleep 0.2
done
wait_for "Can't save QORPLRPT.SPC!"
keys Enter
wait_for "Generate a report to disk"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after ESC"

after=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "files changed: $after"
ls -A "$dir" | grep -q '^\.' && fail "temporary file left: $(ls -A "$dir")"
echo "faults_template: all checks passed"
