#!/usr/bin/env bash
# Renders a manual page with groff and, where it is installed, checks it with
# mandoc; any warning fails the test. Usage: man_page_test.sh PAGE.1
set -uo pipefail
page=$1
skip=77

if ! command -v groff > /dev/null; then
    echo "groff is not installed (Debian: groff-base)"
    exit $skip
fi
# groff -z reports even warnings that are off by default with -ww; LC_ALL=C.UTF-8
# makes the rendering the same everywhere.
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
status=$?
if [[ $status -ne 0 || -n $warnings ]]; then
    echo "groff on $page (status $status):"
    echo "$warnings"
    exit 1
fi
if command -v mandoc > /dev/null; then
    if ! lint=$(mandoc -Tlint -W warning "$page" 2>&1) || [[ -n $lint ]]; then
        echo "mandoc on $page:"
        echo "$lint"
        exit 1
    fi
fi
# The sections a reader looks for.
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    if ! grep -q "^\.SH \"\\?$section\"\\?\$" "$page"; then
        echo "$page has no $section section"
        exit 1
    fi
done
# The standard sections that the page has come in the order of man-pages(7).
order=(NAME SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS "EXIT STATUS" "RETURN VALUE" ERRORS
    ENVIRONMENT FILES ATTRIBUTES VERSIONS STANDARDS HISTORY NOTES CAVEATS BUGS EXAMPLES
    AUTHORS "REPORTING BUGS" COPYRIGHT "SEE ALSO")
last=-1
while IFS= read -r heading; do
    heading=${heading#.SH }
    heading=${heading//\"/}
    for i in "${!order[@]}"; do
        [[ ${order[i]} == "$heading" ]] || continue
        if ((i < last)); then
            echo "$page: $heading comes after a section that man-pages(7) puts below it"
            exit 1
        fi
        last=$i
    done
done < <(grep '^\.SH ' "$page")
# SEE ALSO names the package's other programs, whose pages lie beside this one.
for other in "$(dirname "$page")"/*.1; do
    name=$(basename "$other" .1)
    [[ $other -ef $page ]] && continue
    if ! sed -n '/^\.SH "\?SEE ALSO/,$p' "$page" | grep -q "^\.BR $name (1)"; then
        echo "$page: SEE ALSO does not name $name(1)"
        exit 1
    fi
done
echo "$page: no warnings"
