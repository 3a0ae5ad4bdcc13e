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

[ "$failures" -eq 0 ] && echo "mcvtool: all checks passed"
exit $((failures > 0))
