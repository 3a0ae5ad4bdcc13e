#!/bin/bash
# The message file tool: the committed sample is what its description builds, a
# built file lists back with escapes, and bad descriptions are refused.
set -u
tool="$2/mcvtool"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$tool" build "$source_dir/examples/board/qorpolls.txt" "$work/qorpolls.mcv" || fail "sample build"
cmp -s "$work/qorpolls.mcv" "$source_dir/examples/board/qorpolls.mcv" ||
    fail "examples/board/qorpolls.mcv differs from what qorpolls.txt builds"

cat > "$work/test.txt" <<'DESC'
# two languages
languages 2
messages 4
0 Plain
0.1 Schlicht
2 \e[1;33mName\r\nTab\there \\ \"q\" \xE4\x01
DESC
"$tool" build "$work/test.txt" "$work/test.mcv" || fail "build with escapes"
expected='# TEST_MCV: 4 messages, language count 2
0.0         6 "Plain"
0.1         9 "Schlicht"
1.0         1 ""
1.1         1 ""
2.0        31 "\e[1;33mName\r\nTab\there \\ \"q\" \xE4\x01"
2.1         1 ""
3.0         1 ""
3.1         1 ""'
actual="$("$tool" list "$work/test.mcv" | sed "1s|$work/test.mcv|TEST_MCV|")"
[ "$actual" = "$expected" ] || fail "listing: $actual"

for bad in '5 \q' '5 \x4' 'x text' '99999 text' '1.2 text' '3text'; do
    printf '%s\n' "$bad" > "$work/bad.txt"
    if "$tool" build "$work/bad.txt" "$work/bad.mcv" 2> "$work/err"; then
        fail "accepted: $bad"
    fi
    grep -q 'line 1' "$work/err" || fail "no line number for: $bad"
done
[ ! -e "$work/bad.mcv" ] || fail "a refused description left a file"

printf 'short' > "$work/short.mcv"
"$tool" list "$work/short.mcv" > /dev/null 2>&1 && fail "listed a file shorter than 16 bytes"

# Inputs that are not regular files are refused at once, never waited on or
# read without end: command | status | text on standard error.
mkfifo "$work/fifo"
mkdir "$work/folder"
cases=(
    "list $work/fifo|1|mcvtool: cannot open $work/fifo: Not a regular file"
    "build $work/fifo $work/out.mcv|1|mcvtool: cannot open $work/fifo: Not a regular file"
    "list /dev/zero|1|mcvtool: cannot open /dev/zero: Not a regular file"
    "build $work/folder $work/out.mcv|1|mcvtool: cannot open $work/folder: Is a directory"
    "list $work/missing|1|mcvtool: cannot open $work/missing: No such file or directory"
    "--frob|2|mcvtool: unrecognized option '--frob'"
    "list|2|mcvtool: 'list' takes one FILE.mcv"
    "frob|2|mcvtool: unknown command 'frob'"
)
for case in "${cases[@]}"; do
    IFS='|' read -r command want text <<<"$case"
    status=0
    # shellcheck disable=SC2086
    timeout 10 "$tool" $command > /dev/null 2> "$work/err" || status=$?
    [ "$status" = "$want" ] || fail "$command: exit status $status, not $want"
    grep -qxF "$text" "$work/err" || fail "$command: $(head -c 300 "$work/err")"
    if [ "$want" = 2 ]; then
        grep -qxF "Try 'mcvtool --help' for more information." "$work/err" || fail "$command: no hint"
    fi
done
[ ! -e "$work/out.mcv" ] || fail "a refused input left a message file"

# Every write is checked: a full disk and a closed standard output end in status 1.
for output in /dev/full closed; do
    status=0
    if [ "$output" = closed ]; then
        "$tool" list "$work/test.mcv" >&- 2> "$work/err" || status=$?
    else
        "$tool" list "$work/test.mcv" > "$output" 2> "$work/err" || status=$?
    fi
    [ "$status" = 1 ] || fail "list to $output: exit status $status"
    grep -q '^mcvtool: write error' "$work/err" || fail "list to $output: $(cat "$work/err")"
done
"$tool" --help > /dev/full 2> /dev/null && fail "--help to /dev/full: status 0"

# The listing streams: a 1 GB sparse file lists in far less memory than its size
# (not measured under the address sanitizer, which needs an unlimited address
# space).
truncate -s 1G "$work/sparse.mcv"
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\x7f' >> "$work/sparse.mcv"
limit=200000
grep -q __asan_init "$tool" && limit=unlimited
lines=$( (ulimit -v "$limit" && "$tool" list "$work/sparse.mcv") | wc -l)
[ "$lines" = 32768 ] || fail "1 GB sparse file: $lines lines, not 32768"

version=$("$tool" --version) || fail "--version: exit status $?"
[[ $version =~ ^mcvtool\ \(qorplrpt\)\ [0-9]+\.[0-9]+ ]] || fail "--version: $version"
"$tool" --help | grep -q 'build/' && fail "--help names a path of the source tree"

[ "$failures" -eq 0 ] && echo "mcvtool: all checks passed"
exit $((failures > 0))
