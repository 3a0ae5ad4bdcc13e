# Shared by the tests that run the batch report through the real binary.
# Source it with the qorplrpt binary as $1 and its directory (where mcvtool is
# built too) as $2; it sets binary, mcvtool and work, and counts failures.

binary=$(realpath "$1")
mcvtool=$(realpath "$2")/mcvtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Writes a polls message file of 214 messages to the path; the further
# arguments are message lines of the description ("4 FOOD").
make_polls() {
    local path=$1
    shift
    printf '%s\n' 'messages 214' "$@" >"$work/polls.txt"
    "$mcvtool" build "$work/polls.txt" "$path" >/dev/null
}

# A board of one questionnaire and one response line in the directory (scripts
# that need more define their own).
make_board() {
    mkdir -p "$1"
    make_polls "$1/qorpolls.mcv" '4 FOOD'
    printf 'FOOD    01 USER1                          M P pizza\r\n' >"$1/qorprsps.txt"
}

# Runs qorplrpt -R in the directory with a time limit, so that a run that waits
# fails instead of hanging the test; sets status and errors.
run_report() {
    status=0
    (cd "$1" && timeout 10 "$binary" -R </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
    errors=$(cat "$work/stderr")
}

# Ends the test: a closing line when every check passed, status 1 otherwise.
finish() {
    [ "$failures" -eq 0 ] && echo "$1: all checks passed"
    exit $((failures > 0))
}
