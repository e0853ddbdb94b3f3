#!/usr/bin/env bash
# CI: the static tarballs that scripts/package.sh made, for x86-64 and arm64:
# their file lists, LICENSE, statically linked programs without a .comment
# section, run here (the arm64 ones under qemu).
#
#   .ci/package-tarball.sh PACKAGES   (the folder scripts/package.sh filled)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/package-common.sh
packages=$(realpath "${1:?usage: .ci/package-tarball.sh PACKAGES}")
make_scratch

echo "== the static tarballs"
for machine in x86_64 aarch64; do
  name=tagnix-$version-linux-$machine
  tarball=$packages/$name.tar.gz
  [ -f "$tarball" ] || fail "no $tarball"
  tar -tzf "$tarball" | grep -v '/$' | sort >"$scratch/tar-files"
  {
    printf '%s\n' "$name/LICENSE" "$name/README"
    install_expected | grep -v /doc/ | sed "s|^\\./|$name/|"
  } | sort >"$scratch/tar-expected"
  diff -u "$scratch/tar-expected" "$scratch/tar-files" || fail "$tarball holds other files than expected"
  mkdir "$scratch/tar-$machine"
  tar -xzf "$tarball" -C "$scratch/tar-$machine"
  unpacked=$scratch/tar-$machine/$name
  cmp "$unpacked/LICENSE" LICENSE || fail "$tarball's LICENSE is not ours"
  for program in "$unpacked"/bin/*; do
    file "$program" | grep -q 'static-pie linked' || fail "$program is not statically linked: $(file "$program")"
    ! readelf -S "$program" | grep -q '\.comment' || fail "$program has a .comment section"
  done
  runner=()
  [ "$machine" = x86_64 ] || runner=(env -u QEMU_LD_PREFIX qemu-aarch64-static)
  try_rename "$scratch/tar-run-$machine" "$unpacked/bin/tagnix" "$unpacked/bin/tagnix-undo" "${runner[@]}"
done
