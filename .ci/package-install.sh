#!/usr/bin/env bash
# CI: install as the README says, without sudo, from the release build (made
# by .ci/package.sh), and run the installed programs and their completions;
# check that installed_files.txt lists every install; check both manual pages
# with groff and man. The install is left in HOME/.local for the checks after.
#
#   .ci/package-install.sh HOME
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/package-common.sh
home=$(realpath "${1:?usage: .ci/package-install.sh HOME}")
prefix=$home/.local
make_scratch

echo "== install without sudo into a prefix, as the README says"
rm -f build/release/installed_files.txt
HOME=$home cmake --install build/release --prefix "$prefix"
(cd "$prefix" && find . -type f | sort) >"$scratch/installed"
install_expected | diff -u - "$scratch/installed" || fail "cmake --install installed other files than expected"
try_rename "$scratch/run" "$prefix/bin/tagnix" "$prefix/bin/tagnix-undo"
bash tests/completion_test.sh "$prefix/share/bash-completion/completions/tagnix" \
  "$prefix/share/bash-completion/completions/tagnix-undo"
mkdir "$scratch/completions"
cp "$prefix/share/zsh/site-functions/_tagnix" "$prefix"/share/fish/vendor_completions.d/*.fish "$scratch/completions/"
bash tests/completion_shells_test.sh zsh "$scratch/completions"
bash tests/completion_shells_test.sh fish "$scratch/completions"

echo "== installed_files.txt lists every install, as the README says"
# A second prefix, and a package, which writes install_manifest.txt anew.
cmake --install build/release --prefix "$scratch/second" >/dev/null
(cd build/release && cpack -G DEB -B "$scratch/manifest-deb" >/dev/null)
{
  install_expected | sed "s|^\./|$prefix/|"
  install_expected | sed "s|^\./|$scratch/second/|"
} | sort >"$scratch/listed-expected"
sort build/release/installed_files.txt | diff -u "$scratch/listed-expected" - ||
  fail "build/release/installed_files.txt does not list both installs alone"
xargs rm <build/release/installed_files.txt
[ -z "$(find "$prefix" "$scratch/second" -type f)" ] || fail "xargs rm < installed_files.txt left files"
rm -f build/release/installed_files.txt
HOME=$home cmake --install build/release --prefix "$prefix" >/dev/null

echo "== manual pages"
for name in tagnix tagnix-undo; do
  page=$prefix/share/man/man1/$name.1
  grep -q "^\.TH ${name^^} 1 .*\"tagnix $version\"" "$page" || fail "the manual page of $name is not for $version"
  groff -ww -man -z "$page" 2>"$scratch/groff"
  [ ! -s "$scratch/groff" ] || fail "groff warns on $name.1: $(cat "$scratch/groff")"
  MANWIDTH=80 man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/man"
  [ ! -s "$scratch/man" ] || fail "man warns on $name.1: $(cat "$scratch/man")"
  grep -q "^EXIT STATUS" "$scratch/page.txt" || fail "man rendered no EXIT STATUS section of $name.1"
done
