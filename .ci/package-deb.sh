#!/usr/bin/env bash
# CI: the two .debs that scripts/package.sh made: their file lists and
# fields, lintian with no tag at all, the hardening and no .comment section;
# the .deb installed into a scratch root, its manual pages read and found by
# apropos; the arm64 .deb's programs run under qemu.
#
#   .ci/package-deb.sh PACKAGES   (the folder scripts/package.sh filled)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/package-common.sh
packages=$(realpath "${1:?usage: .ci/package-deb.sh PACKAGES}")
make_scratch
arch=$(dpkg --print-architecture)
deb=$packages/tagnix_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"

echo "== .deb file list"
dpkg-deb -c "$deb" | awk '{ print $NF }' | sort >"$scratch/deb-files"
cat >"$scratch/deb-expected" <<'EOF'
./usr/
./usr/bin/
./usr/bin/tagnix
./usr/bin/tagnix-undo
./usr/share/
./usr/share/bash-completion/
./usr/share/bash-completion/completions/
./usr/share/bash-completion/completions/tagnix
./usr/share/bash-completion/completions/tagnix-undo
./usr/share/doc/
./usr/share/doc/tagnix/
./usr/share/doc/tagnix/README
./usr/share/doc/tagnix/changelog.gz
./usr/share/doc/tagnix/copyright
./usr/share/fish/
./usr/share/fish/vendor_completions.d/
./usr/share/fish/vendor_completions.d/tagnix-undo.fish
./usr/share/fish/vendor_completions.d/tagnix.fish
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tagnix-undo.1.gz
./usr/share/man/man1/tagnix.1.gz
./usr/share/zsh/
./usr/share/zsh/vendor-completions/
./usr/share/zsh/vendor-completions/_tagnix
EOF
# The arm64 .deb holds the same files, built for arm64.
deb_arm64=$packages/tagnix_${version}_arm64.deb
for package in "$deb" "$deb_arm64"; do
  dpkg-deb -c "$package" | awk '{ print $NF }' | sort | diff -u "$scratch/deb-expected" - ||
    fail "$package holds other files than expected"
  for field in Package:tagnix Section:utils "Version:$version"; do
    [ "$(dpkg-deb -f "$package" "${field%%:*}")" = "${field#*:}" ] || fail "$package's ${field%%:*} is not ${field#*:}"
  done
done
[ "$(dpkg-deb -f "$deb_arm64" Architecture)" = arm64 ] || fail "the arm64 .deb is not for arm64"
[ "$(dpkg-deb -f "$deb_arm64" Depends)" = "$(dpkg-deb -f "$deb" Depends)" ] ||
  fail "the arm64 .deb does not depend on what the $arch .deb depends on"

echo "== lintian: no tag at all, so no hardening tag either"
for package in "$deb" "$deb_arm64"; do
  lintian --fail-on error,warning,info -I "$package" >"$scratch/lintian" 2>&1 || true
  grep -v '^running with root privileges' "$scratch/lintian" >"$scratch/lintian-tags" || true
  [ ! -s "$scratch/lintian-tags" ] || fail "lintian on $package: $(cat "$scratch/lintian-tags")"
done

echo "== hardening: hardening-check, and no .comment section"
mkdir "$scratch/deb-files-amd64" "$scratch/deb-files-arm64"
dpkg-deb -x "$deb" "$scratch/deb-files-amd64"
dpkg-deb -x "$deb_arm64" "$scratch/deb-files-arm64"
# Control-flow protection (CET) is skipped: Debian 12's own start files lack
# its mark, so that no program linked here has it.
hardening-check --nocfprotection "$scratch/deb-files-amd64/usr/bin/tagnix" "$scratch/deb-files-amd64/usr/bin/tagnix-undo"
for program in "$scratch"/deb-files-*/usr/bin/*; do
  ! readelf -S "$program" | grep -q '\.comment' || fail "$program has a .comment section"
done
file "$scratch"/deb-files-arm64/usr/bin/* | grep -c 'pie executable, ARM aarch64' | grep -qx 2 ||
  fail "the arm64 .deb's programs are not arm64 PIE: $(file "$scratch"/deb-files-arm64/usr/bin/*)"

echo "== the .deb installed into a scratch root, and its manual pages"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc6 package; the host's libraries run the program.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$scratch/dpkg" 2>&1 ||
  fail "dpkg -i failed: $(cat "$scratch/dpkg")"
try_rename "$scratch/deb-run" "$root/usr/bin/tagnix" "$root/usr/bin/tagnix-undo"
cmp "$root/usr/share/doc/tagnix/copyright" doc/debian/copyright || fail "the .deb's copyright file is not ours"
grep -q "^tagnix $version" "$root/usr/share/doc/tagnix/README" || fail "the .deb's README is not for $version"
mandb -q "$root/usr/share/man"
apropos -M "$root/usr/share/man" rename | grep -q '^tagnix (1) ' || fail "apropos rename does not find tagnix"
for page in "tagnix:tagnix - rename video files to tidy the bracketed tags in their names" "tagnix-undo:tagnix-undo - take back the renames"; do
  name=${page%%:*}
  MANWIDTH=80 man --warnings -M "$root/usr/share/man" "$name" >"$scratch/man-deb.txt" 2>"$scratch/man"
  [ ! -s "$scratch/man" ] || fail "man $name warns: $(cat "$scratch/man")"
  grep -q "${page#*:}" "$scratch/man-deb.txt" || fail "man $name shows no NAME section"
  grep -q "^tagnix $version " "$scratch/man-deb.txt" || fail "man $name is not the page of $version"
done

echo "== the arm64 .deb's programs under qemu-aarch64"
root_arm64=$scratch/root-arm64
mkdir -p "$root_arm64/var/lib/dpkg/info" "$root_arm64/var/lib/dpkg/updates"
touch "$root_arm64/var/lib/dpkg/status"
dpkg --root="$root_arm64" --force-depends --force-architecture --force-not-root --log=/dev/null \
  -i "$deb_arm64" >"$scratch/dpkg" 2>&1 || fail "dpkg -i of the arm64 .deb failed: $(cat "$scratch/dpkg")"
QEMU_LD_PREFIX=/usr/aarch64-linux-gnu try_rename "$scratch/arm64-run" "$root_arm64/usr/bin/tagnix" \
  "$root_arm64/usr/bin/tagnix-undo" qemu-aarch64-static
