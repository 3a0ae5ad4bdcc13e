#!/usr/bin/env bash
# Makes the Debian package from the build tree, takes it apart in a scratch
# directory (never installing it), checks what it holds and runs the extracted
# program on the extracted sample board. A second package made with the same
# SOURCE_DATE_EPOCH is the same byte for byte.
# Usage: deb_package_test.sh CPACK BUILD_DIR SOURCE_DIR "PROGRAMS" "MAN_PAGES" "BOARD"
# (the lists separated by semicolons, as CMake writes them; BOARD names the sample
# board's files).
set -euo pipefail
cpack=$1 build=$2 source=$3
IFS=';' read -r -a programs <<< "$4"
IFS=';' read -r -a man_pages <<< "$5"
IFS=';' read -r -a board_files <<< "$6"
skip=77

for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v $tool > /dev/null; then
        echo "$tool is not installed (Debian: dpkg-dev)"
        exit $skip
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# Makes the package into $scratch/$1; sets deb.
make_package() {
    if ! SOURCE_DATE_EPOCH=1797462000 "$cpack" -G DEB --config "$build/CPackConfig.cmake" \
        -B "$scratch/$1" > "$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log"
        fail "cpack could not make the package"
    fi
    debs=("$scratch/$1"/*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
    deb=${debs[0]}
}
make_package again
first=$deb
sleep 1 # a second later: a time that leaked in would differ
make_package out
cmp "$first" "$deb" || fail "two packages of the same build with SOURCE_DATE_EPOCH differ"

# The control fields a user and apt look at.
[[ $(dpkg-deb -f "$deb" Package) == qorplrpt ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw6 libc6 libstdc++6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
description=$(dpkg-deb -f "$deb" Description)
[[ $description == *"questionnaires"* && $description == *qorptally* &&
    $description == *mcvtool* ]] || fail "description: $description"
[[ $(dpkg-deb -f "$deb" Maintainer) != *@localhost* ]] || fail "Maintainer: a local address"

# Exactly these files, nothing else.
dpkg-deb -x "$deb" "$scratch/root"
expected=()
for program in "${programs[@]}"; do expected+=("./usr/bin/$program"); done
for page in "${man_pages[@]}"; do expected+=("./usr/share/man/man1/$(basename "$page").gz"); done
expected+=(./usr/share/doc/qorplrpt/README.md ./usr/share/doc/qorplrpt/copyright)
expected+=(./usr/share/doc/qorplrpt/changelog.gz)
expected+=("./usr/share/doc/qorplrpt/doc/qorptally-sample.png")
for file in "$source"/doc/screens/*.svg; do
    expected+=("./usr/share/doc/qorplrpt/doc/screens/$(basename "$file")")
done
for file in "${board_files[@]}"; do
    expected+=("./usr/share/doc/qorplrpt/examples/board/$file")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$scratch/root" && find . ! -type d | sort) ||
    fail "the package's files differ from the expected list (< expected, > in the package)"
for program in "${programs[@]}"; do
    [[ -x $scratch/root/usr/bin/$program ]] || fail "$program is not executable"
    [[ -f $scratch/root/usr/share/man/man1/$program.1.gz ]] || fail "$program has no manual page"
done
for page in "${man_pages[@]}"; do
    cmp -s <(gzip -dc "$scratch/root/usr/share/man/man1/$(basename "$page").gz") "$page" ||
        fail "the packaged $(basename "$page") is not doc/$(basename "$page")"
done

# The extracted program writes the report of the extracted sample board, without
# a terminal, and the extracted tool reads its message file.
board="$scratch/root/usr/share/doc/qorplrpt/examples/board"
(cd "$board" && "$scratch/root/usr/bin/qorplrpt" -R < /dev/null > "$scratch/run.log" 2>&1) ||
    { cat "$scratch/run.log"; fail "qorplrpt -R on the sample board ended with $?"; }
for questionnaire in FAVFOOD PETS BBSPOLL; do
    grep -q "^$questionnaire " "$board/QORPLRPT.TXT" || fail "the report lacks $questionnaire"
done
listing=$("$scratch/root/usr/bin/mcvtool" list "$board/qorpolls.mcv") ||
    fail "mcvtool list on the sample board"
[[ $listing == *'"FAVFOOD"'* ]] || fail "mcvtool list shows no FAVFOOD: $listing"
echo "package $(basename "$deb"): ${#expected[@]} files, Depends: $depends"
