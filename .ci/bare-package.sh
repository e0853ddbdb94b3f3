#!/usr/bin/env bash
# Runs scripts/package.sh as on a bare machine: in a private mount namespace
# of its own (unshare -m, so as root) in which GoogleTest's files are empty and
# the mingw-w64 and arm64 cross compilers and rpmbuild are no programs. Both are checked hidden before
# package.sh runs. Nothing outside the namespace sees the mounts.
#
#   .ci/bare-package.sh SCRATCH_FOLDER PACKAGE_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --inside ]; then
  exec unshare -m --propagation private bash .ci/bare-package.sh --inside "$@"
fi
source .ci/lib.sh
[ "$(readlink /proc/self/ns/mnt)" != "$(readlink /proc/$PPID/ns/mnt)" ] || fail "not in a mount namespace of its own"
work=$2
out=$3

make_scratch
empty=$scratch
for d in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest /usr/lib/*/cmake/GTest; do
  if [ -d "$d" ]; then mount --bind "$empty" "$d"; fi
done
for f in /usr/lib/*/libgtest* /usr/lib/*/libgmock* /usr/lib/*/pkgconfig/gtest* /usr/lib/*/pkgconfig/gmock* \
  /usr/bin/x86_64-w64-mingw32-* /usr/bin/aarch64-linux-gnu-* /usr/bin/rpmbuild; do
  if [ -f "$f" ] && [ ! -L "$f" ]; then mount --bind /dev/null "$f"; fi
done

for program in x86_64-w64-mingw32-g++ aarch64-linux-gnu-g++ rpmbuild; do
  ! "$program" --version >/dev/null 2>&1 || fail "$program is not hidden"
done
! cmake -S . -B "$work/gtest-control" -DTAGNIX_TESTS=ON >/dev/null 2>&1 || fail "GoogleTest is not hidden"
scripts/package.sh "$out"
