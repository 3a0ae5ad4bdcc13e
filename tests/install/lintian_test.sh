#!/usr/bin/env bash
# Makes the Debian package from the build tree and runs lintian on it: no error,
# no warning, and none of the informational tags of a binary built or stripped
# unlike Debian's own (hardening flags, leftover sections). Exits 77 (skipped)
# where lintian or dpkg-dev is not installed.
# Usage: lintian_test.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2

for tool in lintian dpkg-deb dpkg-shlibdeps; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
# lintian refuses to run as root without this; the package is only read.
lintian --info --allow-root "$scratch"/*.deb >"$scratch/lintian.txt" 2>&1 || true
cat "$scratch/lintian.txt"
if grep -E '^[EW]: |^I: .*(hardening-|unneeded-section)' "$scratch/lintian.txt"; then
    echo "FAIL: lintian reports the above"
    exit 1
fi
echo "lintian: clean"
