#!/usr/bin/env bash
# The template file cannot be replaced (a non-empty directory stands where it
# should go): the template editor shows "Can't save QORPLRPT.SPC!" instead of
# "Template Created!", and the directory and every other file stay as they were,
# with no temporary file left behind. A symlinked template file stays a link,
# and the file it points at keeps its owner, group and mode.
# Arguments: the qorplrpt binary and its directory.
set -uo pipefail

source "$(dirname "$0")/tmux_harness.sh" "$1"

# Types a template for question 1 of the first questionnaire and passes each
# question once it shows, until the window with the text wanted shows: it must
# come after question 20 at the latest.
save_templates() {
    local wanted=$1 unwanted=$2 question label deadline
    open_editor
    keys -l "pizza*"
    for ((question = 2; ; ++question)); do
        keys Enter
        printf -v label 'Question #%2d' "$question"
        deadline=$((SECONDS + 10))
        until screen | grep -qF -e "$label" -e "$wanted" -e "$unwanted"; do
            ((SECONDS < deadline)) || fail "neither $label nor a window after it appeared"
            sleep 0.05
        done
        screen | grep -qF "$unwanted" && fail "\"$unwanted\" instead of \"$wanted\""
        screen | grep -qF "$wanted" && break
        ((question <= 20)) || fail "the editor did not end after question 20"
    done
    keys Enter
}

dir=$work/board
cp -R "$board" "$dir"
find "$dir" -maxdepth 1 -iname qorplrpt.spc -delete
mkdir "$dir/QORPLRPT.SPC" && echo kept >"$dir/QORPLRPT.SPC/inside"
before=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
start_program "$dir"
save_templates "Can't save QORPLRPT.SPC!" "Template Created!"
wait_for "Generate a report to disk"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after ESC"

after=$(cd "$dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "files changed: $after"
ls -A "$dir" | grep -q '^\.' && fail "temporary file left: $(ls -A "$dir")"

# The template file as a symlink to a file elsewhere, owned (as root) by
# another user and group.
dir=$work/linked
cp -R "$board" "$dir"
find "$dir" -maxdepth 1 -iname qorplrpt.spc -delete
mkdir "$work/shared" && printf 'OLD     01 x\r\n' >"$work/shared/templates"
chmod 0640 "$work/shared/templates"
[ "$(id -u)" = 0 ] && chown 65534:1 "$work/shared/templates"
want=$(stat -c '%u:%g %a' "$work/shared/templates")
ln -s ../shared/templates "$dir/QORPLRPT.SPC"
start_program "$dir"
save_templates "Template Created!" "Can't save QORPLRPT.SPC!"
wait_for "Generate a report to disk"
keys Escape
status=$(wait_for_exit)
[[ $status == 0 ]] || fail "exit status $status after ESC"
[ "$(readlink "$dir/QORPLRPT.SPC")" = ../shared/templates ] || fail "the link was replaced"
grep -q 'pizza\*' "$work/shared/templates" || fail "the linked file has no templates"
[ "$(stat -c '%u:%g %a' "$work/shared/templates")" = "$want" ] ||
    fail "linked file: $(stat -c '%u:%g %a' "$work/shared/templates"), not $want"
ls -A "$dir" "$work/shared" | grep -q '^\.' && fail "temporary file left"
echo "faults_template: all checks passed"
