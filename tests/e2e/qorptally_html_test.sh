#!/usr/bin/env bash
# qorptally --html in a real browser (headless chromium, started here): the page
# of the sample board with hostile answers added loads without a console
# message, has one chart per question and no script, and shows the answers as
# text. A page that breaks the rules (an inline script) must be caught by the
# same check, so that a quiet console means something. The page of a generated
# 10 MB board stays small and renders quickly: each chart has the 20 most
# counted answers and one bar for the others, and labels keep their blanks.
# Exits 77 (skipped) when chromium is missing or cannot start.
# Arguments: the qorplrpt binary and its directory (qorptally too).
set -euo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"
tally=$(realpath "$2")/qorptally
here=$(cd "$(dirname "$0")" && pwd)
board=$here/../../examples/board
command -v python3 >/dev/null || { echo "FAIL: python3 is needed for this test" >&2; exit 1; }
browser=$(command -v chromium || command -v chromium-browser || true)
[[ -n $browser ]] || { echo "SKIP: no chromium"; exit 77; }

# Loads the page; its DOM goes to $1.dom, the browser's log to $1.log. A fresh
# profile each time; nothing but the file is fetched.
load() {
    local page=$1
    timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")" --enable-logging=stderr --v=0 \
        --dump-dom "file://$page" >"$page.dom" 2>"$page.log"
}
console_messages() { grep -F 'CONSOLE' "$1.log" || true; }
# Loads the page as load does; prints the processor time that the browser and
# its helpers used, in ms (a figure that other work on the machine barely moves).
load_cpu_ms() {
    local TIMEFORMAT='%3U %3S' times
    times=$({ time load "$1"; } 2>&1) || return 1
    awk '{ printf "%d\n", ($1 + $2) * 1000 }' <<<"$times"
}

# The check catches a page that the browser complains about.
printf '%s\n' '<!DOCTYPE html><html><head><meta http-equiv="Content-Security-Policy"' \
    "content=\"default-src 'none'\"></head><body><script>1</script></body></html>" \
    >"$work/broken.html"
if ! load "$work/broken.html" || [[ ! -s $work/broken.html.dom ]]; then
    echo "SKIP: chromium cannot start: $(tail -3 "$work/broken.html.log")"
    exit 77
fi
[[ -n $(console_messages "$work/broken.html") ]] ||
    fail "a blocked inline script left no console message: the check would miss one"

# The sample board, with the newest lines hostile answers to a question
# without a template, so that each is an entry of its own.
hostile='<script>alert("x")</script> & '\''q'\'''
cp -R "$board" "$work/board"
{
    printf '%-8s%02d %-30s%s %s\r\n' FAVFOOD 3 MALLORY 'M P' "$hostile"
    printf '%-8s%02d %-30s%s \001\a\033[31mred\033[0m \216\r\n' FAVFOOD 3 EVE 'F P'
} >>"$work/board/qorprsps.txt"
(cd "$work/board" && "$tally" --html >"$work/tally.html" && "$tally" --json >"$work/tally.json") ||
    fail "qorptally failed"
grep -q $'\033\|\001\|\a' "$work/tally.html" && fail "a control byte reached the page"
load "$work/tally.html" || fail "chromium failed on the page: $(tail -3 "$work/tally.html.log")"
messages=$(console_messages "$work/tally.html")
[[ -z $messages ]] || fail "console messages: $messages"
python3 "$here/tally_check.py" dom "$work/tally.html.dom" "$work/tally.json" "$hostile" ||
    fail "the page's DOM is wrong"
# Control bytes show as the screen's glyphs: ☺ • ← and Ä.
python3 "$here/tally_check.py" dom "$work/tally.html.dom" "$work/tally.json" \
    $'\u263a\u2022\u2190[31mred\u2190[0m \u00c4' || fail "control bytes do not show as glyphs"

# A 10 MB board: two questionnaires of five questions, each line a new user;
# most answers are one of a few common ones (two differ only in a blank, one
# is long), the rest one of 2,000 distinct ones per question.
mkdir "$work/large"
make_polls "$work/large/qorpolls.mcv" '4 FOOD' '5 PETS' '14 What is your favourite food?'
awk 'BEGIN {
    srand(7)
    split("pizza|sushi|Mr.  Whiskers|Mr. Whiskers|pasta|soup|salad|curry|tacos|ramen|" \
        "a very long answer that goes on and on well past the edge of any chart", common, "|")
    for (i = 0; bytes < 10 * 1024 * 1024; i++) {
        answer = rand() < 0.7 ? common[1 + int(rand() * 11)] : "answer " int(rand() * 2000)
        line = sprintf("%-8s%02d USER%-26d %s %s\r\n", rand() < 0.5 ? "FOOD" : "PETS",
            1 + int(rand() * 5), i, rand() < 0.5 ? "M P" : "F F", answer)
        printf "%s", line
        bytes += length(line)
    }
}' >"$work/large/qorprsps.txt"
(cd "$work/large" && "$tally" --html >"$work/large.html" && "$tally" --json >"$work/large.json") ||
    fail "qorptally failed on the large board"
board_size=$(stat -c %s "$work/large/qorprsps.txt")
page_size=$(stat -c %s "$work/large.html")
((page_size < board_size / 2)) || fail "a $board_size-byte board gives a $page_size-byte page"
small_ms=$(load_cpu_ms "$work/tally.html") || fail "chromium failed on the sample page"
large_ms=$(load_cpu_ms "$work/large.html") ||
    fail "chromium failed on the large page: $(tail -3 "$work/large.html.log")"
echo "large board: $board_size bytes; page: $page_size bytes;" \
    "browser processor time: $large_ms ms, $small_ms ms for the sample board's page"
# The rendering itself: a page with a bar per answer took 26 s.
((large_ms - small_ms < 3000)) || fail "the large page took $large_ms ms, the sample $small_ms ms"
python3 "$here/tally_check.py" bars "$work/large.html.dom" "$work/large.json" ||
    fail "the large page's charts are wrong"
python3 "$here/tally_check.py" dom "$work/large.html.dom" "$work/large.json" "Mr.  Whiskers" ||
    fail "a label lost a blank"

finish qorptally_html_test
