#!/usr/bin/env bash
# The AUR's PKGBUILD and .SRCINFO, filled: .SRCINFO must be what
# makepkg --printsrcinfo makes of the PKGBUILD; makepkg verifies the source
# tarball against sha256sums and builds the package as nobody (it refuses
# root), with Arch's compiler flags; pacman installs it into a scratch root,
# where the installed programs rename a file and take it back, checks its
# files (-Qkk) and removes it, leaving nothing. With --verify-only it stops
# after the source's verification, before the build.
#
#   .ci/channels/aur.sh [--verify-only] AUR_FOLDER SOURCE_TARBALL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib.sh"
verify_only=false
if [ "$1" = --verify-only ]; then
  verify_only=true
  shift
fi
aur=$1 tarball=$2

make_scratch
tmp=$scratch
chmod 755 "$tmp"
mkdir "$tmp/pkg"
cp "$aur/PKGBUILD" "$aur/.SRCINFO" "$tarball" "$here/makepkg.conf" "$tmp/pkg/"
chown -R nobody:nogroup "$tmp/pkg"
as_nobody() { (cd "$tmp/pkg" && setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp/pkg" "$@" </dev/null); }
makepkg=(makepkg --config "$tmp/pkg/makepkg.conf")

as_nobody "${makepkg[@]}" --printsrcinfo >"$tmp/srcinfo" || fail "makepkg --printsrcinfo failed"
diff -u "$tmp/srcinfo" "$aur/.SRCINFO" || fail ".SRCINFO is not what makepkg --printsrcinfo makes of the PKGBUILD"
as_nobody "${makepkg[@]}" --verifysource --nodeps >"$tmp/verify.log" 2>&1 ||
  fail "makepkg --verifysource refuses the source: $(cat "$tmp/verify.log")"
if $verify_only; then
  exit 0
fi
# .BUILDINFO asks the machine's pacman database, which is not there: makepkg
# says so and goes on.
as_nobody "${makepkg[@]}" --nodeps --noconfirm --holdver >"$tmp/build.log" 2>&1 ||
  fail "makepkg failed: $(tail -n 30 "$tmp/build.log")"
package=$(find "$tmp/pkg" -maxdepth 1 -name 'tagnix-*.pkg.tar.*')
[ -f "$package" ] || fail "makepkg made no package: $(ls "$tmp/pkg")"

root=$tmp/root
mkdir -p "$root/var/lib/pacman"
printf '%s\n' '[options]' 'Architecture = auto' 'SigLevel = Never' 'LocalFileSigLevel = Never' >"$tmp/pacman.conf"
pacman=(pacman --root "$root" --dbpath "$root/var/lib/pacman" --config "$tmp/pacman.conf" --logfile /dev/null
  --cachedir "$tmp/cache" --hookdir "$tmp/hooks")
# The scratch root has no glibc package: -dd installs without the
# dependencies, and the host's libraries run the programs.
"${pacman[@]}" -U --noconfirm -dd "$package" >"$tmp/pacman.log" 2>&1 </dev/null ||
  fail "pacman -U failed: $(cat "$tmp/pacman.log")"
bash "$here/try-rename.sh" "$root/usr/bin" || fail "the installed programs did not rename and take back"
"${pacman[@]}" -Qkk tagnix || fail "pacman -Qkk finds the installed files altered"
"${pacman[@]}" -R --noconfirm tagnix >"$tmp/pacman.log" 2>&1 </dev/null ||
  fail "pacman -R failed: $(cat "$tmp/pacman.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/pacman*')
[ -z "$left" ] || fail "pacman -R left: $left"
echo "aur.sh: the PKGBUILD built, installed, ran and removed"
