#!/usr/bin/env bash
# The README's developer quick start names every Debian package without
# which a test skips: those that the tests' skip messages name ("(Debian:
# PKG)" in the scripts, "needs TOOL" in the C++ tests, where the tool's
# package has its name), and zsh and fish, whose completion tests ctest runs.
#
#   tests/dev_tools_test.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: dev_tools_test.sh SOURCE_DIR}
section=$(sed -n '/^## Developing: quick start$/,/^Build and run the program/p' "$root/README.md")
[ -n "$section" ] || { echo "README.md has no developer quick start"; exit 1; }
listed=" $(grep -o 'apt-get install -y [^`]*' <<<"$section" | sed 's/apt-get install -y//' | tr '\n' ' ') "
wanted=$({
  grep -rho '(Debian: [a-z0-9.+-]*)' "$root/tests" | sed 's/(Debian: \(.*\))/\1/'
  grep -rho 'GTEST_SKIP() << "needs [a-z0-9-]*"' "$root/tests" | sed 's/.*needs \([a-z0-9-]*\)"/\1/'
  printf '%s\n' zsh fish
} | sort -u)
missing=0
for package in $wanted; do
  case $package in
    root | bsdutils) continue ;; # not a package; Essential, on every Debian system
  esac
  if [[ $listed != *" $package "* ]]; then
    echo "README.md's developer quick start does not name $package, without which a test skips"
    missing=1
  fi
done
[ "$missing" = 0 ] && echo "the developer quick start names every package the tests skip without"
exit "$missing"
