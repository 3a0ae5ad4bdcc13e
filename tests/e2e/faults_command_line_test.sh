#!/usr/bin/env bash
# The programs' command lines and what they say on standard error: qorptally's
# -h, --help and --version, a wrong command line named with a hint (status 2),
# help that cannot be written (status 1); a run outside a board's directory
# says where to run it, and still ends in the fatal report (status 90).
# Arguments: the qorplrpt binary and its directory (qorptally and mcvtool too).
set -uo pipefail

source "$(dirname "$0")/batch_harness.sh" "$1" "$2"
tally=$(realpath "$2")/qorptally

# arguments | status | a line wanted on standard error
cases=(
    "--frob|2|qorptally: unrecognized option '--frob'"
    "-x|2|qorptally: unrecognized option '-x'"
    "|2|qorptally: no output format given (--json, --csv, --csv-raw or --html)"
    "--json --csv|2|qorptally: one option only; '--csv' is one too many"
    "json|2|qorptally: extra operand 'json'"
)
for case in "${cases[@]}"; do
    IFS='|' read -r arguments want text <<<"$case"
    status=0
    # shellcheck disable=SC2086
    "$tally" $arguments >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" = "$want" ] || fail "qorptally $arguments: exit status $status, not $want"
    grep -qxF "$text" "$work/stderr" || fail "qorptally $arguments: $(cat "$work/stderr")"
    grep -qxF "Try 'qorptally --help' for more information." "$work/stderr" ||
        fail "qorptally $arguments: no hint"
    [ "$(wc -l <"$work/stderr")" = 2 ] || fail "qorptally $arguments: more than two lines"
    [ -s "$work/stdout" ] && fail "qorptally $arguments: wrote to standard output"
done

for option in -h --help; do
    "$tally" "$option" >"$work/stdout" || fail "qorptally $option: exit status $?"
    for word in bbskrel.mcv CATASTRO.TXT qorpolls.mcv qorprsps.txt QORPLRPT.SPC --version; do
        grep -qF -- "$word" "$work/stdout" || fail "qorptally $option does not name $word"
    done
    "$tally" "$option" >/dev/full 2>/dev/null && fail "qorptally $option to a full disk: status 0"
done
version=$("$tally" --version) || fail "qorptally --version: exit status $?"
[[ $version =~ ^qorptally\ \(qorplrpt\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: $version"
grep -qF "${version##* }" "$(dirname "$0")/../../doc/qorplrpt.1" ||
    fail "qorplrpt(1) does not give version ${version##* }"

# Outside a board's directory: where to run it, then the fatal report as ever.
mkdir "$work/elsewhere"
for program in "$binary -R" "$tally --json"; do
    status=0
    (cd "$work/elsewhere" && $program </dev/null >/dev/null 2>"$work/stderr") || status=$?
    name=$(basename "${program%% *}")
    [ "$status" = 90 ] || fail "$name outside a board: exit status $status, not 90"
    grep -qxF "Can't open qorpolls.mcv (No such file or directory): run this in the board's directory, where qorpolls.mcv is" \
        "$work/stderr" || fail "$name outside a board: $(cat "$work/stderr")"
    grep -qxF 'CANNOT FIND "qorpolls.mcv"' "$work/stderr" || fail "$name: no fatal text"
    rm -f "$work/elsewhere/CATASTRO.TXT"
done

finish faults_command_line
