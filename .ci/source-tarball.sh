#!/usr/bin/env bash
# CI: the source tarball tagnix-VERSION.tar.gz of FOLDER (scripts/package.sh
# made it; .ci/reproducible.sh has compared it from two clones) holds the
# files of HEAD alone, each as committed, under tagnix-VERSION/; unpacked
# where no git is above it, it builds with the README's release command and
# its programs rename and take back, and the developers' preset builds it and
# runs every test.
#
#   .ci/source-tarball.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh
tarball=$(realpath "$1/tagnix-$version.tar.gz")
[ -f "$tarball" ] || fail "no $tarball"
make_scratch
tmp=$scratch

tar -tzf "$tarball" | grep -v '/$' | sort >"$tmp/listed"
git ls-files | sed "s|^|tagnix-$version/|" | sort | diff -u - "$tmp/listed" ||
  fail "the tarball holds other files than HEAD"
tar -xzf "$tarball" -C "$tmp"
tree=$tmp/tagnix-$version
git ls-files -z | while IFS= read -r -d '' file; do
  git cat-file blob "HEAD:$file" | cmp -s - "$tree/$file" || fail "$file in the tarball is not HEAD's"
done
[ "$(cd "$tree" && git rev-parse --show-toplevel 2>/dev/null || true)" = "" ] ||
  fail "the unpacked tree is inside a git clone"

echo "== the README's release command in the unpacked tree"
(cd "$tree" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null) ||
  fail "the release build of the unpacked tree failed"
bash .ci/channels/try-rename.sh "$tree/build/release"

echo "== the tests in the unpacked tree"
corpus=$(realpath "$corpus")
(cd "$tree" && cmake --preset dev -DTAGNIX_CORPUS="$corpus" >/dev/null &&
  cmake --build --preset dev -j"$(nproc)" >/dev/null && ctest --preset dev -j"$(nproc)" >"$tmp/ctest.log" 2>&1) ||
  fail "the unpacked tree's tests failed: $(tail -n 30 "$tmp/ctest.log")"
grep -E "tests passed|Skipped" "$tmp/ctest.log"
