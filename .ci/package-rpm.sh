#!/usr/bin/env bash
# CI: the .rpm that scripts/package.sh made: rpmlint, installed into a scratch
# root, its file list, its programs run, and removed again.
#
#   .ci/package-rpm.sh PACKAGES   (the folder scripts/package.sh filled)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/package-common.sh
packages=$(realpath "${1:?usage: .ci/package-rpm.sh PACKAGES}")
make_scratch

echo "== .rpm: rpmlint, installed into a scratch root, listed and removed"
rpm_file=$packages/tagnix-$version-1.x86_64.rpm
[ -f "$rpm_file" ] || fail "no $rpm_file"
rpmlint -c .ci/rpmlint.toml "$rpm_file"
rpm_root=$scratch/rpm-root
mkdir "$rpm_root"
rpm --root "$rpm_root" --initdb
# The scratch root has no glibc package; the host's libraries run the program.
rpm --root "$rpm_root" --nodeps -i "$rpm_file"
[ "$(rpm --root "$rpm_root" -qa)" = "tagnix-$version-1.x86_64" ] || fail "rpm -qa does not list tagnix alone"
rpm --root "$rpm_root" -ql tagnix | sort >"$scratch/rpm-files"
cat >"$scratch/rpm-expected" <<'EOF'
/usr/bin/tagnix
/usr/bin/tagnix-undo
/usr/share/bash-completion/completions/tagnix
/usr/share/bash-completion/completions/tagnix-undo
/usr/share/doc/tagnix
/usr/share/doc/tagnix/README
/usr/share/fish/vendor_completions.d/tagnix-undo.fish
/usr/share/fish/vendor_completions.d/tagnix.fish
/usr/share/licenses/tagnix
/usr/share/licenses/tagnix/LICENSE
/usr/share/man/man1/tagnix-undo.1.gz
/usr/share/man/man1/tagnix.1.gz
/usr/share/zsh/site-functions/_tagnix
EOF
diff -u "$scratch/rpm-expected" "$scratch/rpm-files" || fail "the .rpm holds other files than expected"
try_rename "$scratch/rpm-run" "$rpm_root/usr/bin/tagnix" "$rpm_root/usr/bin/tagnix-undo"
rpm --root "$rpm_root" --nodeps -e tagnix
[ -z "$(rpm --root "$rpm_root" -qa)" ] && [ ! -e "$rpm_root/usr/bin/tagnix" ] || fail "rpm -e left tagnix behind"
