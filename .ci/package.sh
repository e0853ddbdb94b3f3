#!/usr/bin/env bash
# CI: the install and the packages, each kind checked by a script of its own:
#   .ci/package-install.sh   the README's install without sudo, the installed
#                            programs, completions, installed_files.txt and
#                            both manual pages;
#   .ci/package-docs.sh      the README's and the manual's examples run, and
#                            the licence of the .deb's copyright file;
#   (here)                   the packages built as on a bare machine (GoogleTest
#                            and the cross compilers hidden), then with everything;
#   .ci/package-deb.sh       both .debs: file lists, lintian, hardening, a
#                            scratch root, manual pages, apropos, qemu;
#   .ci/package-rpm.sh       the .rpm: rpmlint, a scratch root, removal;
#   .ci/package-tarball.sh   both static tarballs, run;
#   .ci/package-windows.sh   the .zip under Wine, and the README's
#                            common-mistakes box (.ci/common-mistakes.sh).
# JOBS sets the parallel jobs of the builds (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
make_scratch
jobs=${JOBS:-$(nproc)}

echo "== the release build"
cmake --preset release && cmake --build --preset release -j"$jobs"
mkdir "$scratch/home"
bash .ci/package-install.sh "$scratch/home"
prefix=$scratch/home/.local
bash .ci/package-docs.sh "$prefix"

echo "== packages as on a bare machine: no GoogleTest, no cross compilers, no rpmbuild"
rm -rf build/package
bash .ci/bare-package.sh "$scratch" "$scratch/bare-packages" >"$scratch/bare.log" 2>&1 ||
  fail "package.sh failed on a bare machine: $(tail -n 20 "$scratch/bare.log")"
grep -qx 'package.sh: skipped the .zip: no x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)' \
  "$scratch/bare.log" || fail "package.sh did not say that it skipped the .zip: $(cat "$scratch/bare.log")"
grep -qx 'package.sh: skipped the .rpm: no rpmbuild (Debian package rpm)' "$scratch/bare.log" ||
  fail "package.sh did not say that it skipped the .rpm: $(cat "$scratch/bare.log")"
grep -qx 'package.sh: skipped the arm64 .deb and tarball: no aarch64-linux-gnu-g++ (Debian package g++-aarch64-linux-gnu)' \
  "$scratch/bare.log" || fail "package.sh did not say that it skipped the arm64 builds: $(cat "$scratch/bare.log")"
[ -f "$scratch/bare-packages/tagnix-$version-linux-x86_64.tar.gz" ] || fail "no static tarball from a bare machine"
arch=$(dpkg --print-architecture)
[ -f "$scratch/bare-packages/tagnix_${version}_${arch}.deb" ] || fail "no .deb from a bare machine"
[ -z "$(find "$scratch/bare-packages" -name '*.zip' -o -name '*.rpm' -o -name '*arm64*' -o -name '*aarch64*')" ] ||
  fail "a .zip, .rpm or arm64 package from a bare machine: $(ls "$scratch/bare-packages")"
[ ! -e build/package/release/tests ] || fail "package.sh built the tests"

echo "== packages"
JOBS=$jobs scripts/package.sh "$scratch/packages"

bash .ci/package-deb.sh "$scratch/packages"
bash .ci/package-rpm.sh "$scratch/packages"
bash .ci/package-tarball.sh "$scratch/packages"
bash .ci/package-windows.sh "$scratch/packages" "$prefix"
