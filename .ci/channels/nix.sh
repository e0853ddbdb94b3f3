#!/usr/bin/env bash
# The Nix package.nix, filled: nix-instantiate parses it; its source hash is
# the one nix-hash gives the source tarball; and nix-build, offline and
# without a sandbox, runs its build and its install check through a stand-in
# for nixpkgs (nixpkgs.nix), whose fetchurl checks the hash again.
#
#   .ci/channels/nix.sh PACKAGE_NIX SOURCE_TARBALL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib.sh"
expr=$(realpath "$1") tarball=$(realpath "$2")

nix-instantiate --parse "$expr" >/dev/null || fail "nix-instantiate cannot parse $expr"
# The expression's hash, read with a stand-in that hands back what
# fetchurl is given.
sri=$(nix-instantiate --eval --strict -E "(import (/. + \"$expr\") {
  lib = { licenses.mit = { }; platforms.unix = [ ]; };
  stdenv.mkDerivation = f: f { version = \"\"; };
  fetchurl = args: args;
  cmake = null;
}).src.hash" | tr -d '"') || fail "cannot read the source hash of $expr"
[[ $sri == sha256-* ]] || fail "the source hash $sri is not a SHA-256 in SRI form"
given=$(base64 -d <<<"${sri#sha256-}" | od -An -v -tx1 | tr -d ' \n')
actual=$(nix-hash --type sha256 --flat "$tarball")
[ "$given" = "$actual" ] || fail "the source hash is $given, and nix-hash gives $actual"

make_scratch
log=$scratch/nix-build.log
nix-build --no-out-link --quiet --option sandbox false --option build-users-group '' --option substituters '' \
  -E "(import (/. + \"$here/nixpkgs.nix\") { sources = /. + \"$(dirname "$tarball")\"; }).callPackage (/. + \"$expr\") { }" >"$log" 2>&1 ||
  fail "nix-build of $expr failed: $(tail -n 30 "$log")"
# Without a sandbox the build's HOME is a real path; the build must not
# make it, or every later build here refuses to run.
[ ! -e /homeless-shelter ] || fail "the build made /homeless-shelter (remove it by hand)"
echo "nix.sh: package.nix parsed, its hash checked, built and its install check passed"
