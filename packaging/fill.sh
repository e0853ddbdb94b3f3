#!/usr/bin/env bash
# Fills the templates of this folder for one release from the packages that
# scripts/package.sh built and their .sha256 files, into PACKAGES/channels/:
# the winget manifests, the Scoop manifest, the Homebrew formula, the AUR's
# PKGBUILD and .SRCINFO, and the Nix package.nix, each in the folder where
# its channel keeps it. The version, the home page, the contact and the
# release URL come from CMakeLists.txt alone. With --release it refuses
# settings that are still marked not set (a host under .invalid).
#
#   packaging/fill.sh [--release] [PACKAGES]   (default build/packages)
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true
cd "$(dirname "$0")/.."

source .ci/lib.sh # fail, the version and the settings
release=false
if [ "${1:-}" = --release ]; then
  release=true
  shift
fi
packages=${1:-build/packages}
[ -d "$packages" ] || fail "no folder $packages (scripts/package.sh builds it)"

# A setting of CMakeLists.txt, which must be there.
required() {
  local value
  value=$(setting "$1")
  [ -n "$value" ] || fail "no set($1 \"...\") in CMakeLists.txt"
  printf '%s' "$value"
}
homepage=$(required TAGNIX_HOMEPAGE)
contact=$(required TAGNIX_CONTACT)
release_url=$(required TAGNIX_RELEASE_URL)
[[ $release_url == *@VERSION@* ]] || fail "TAGNIX_RELEASE_URL holds no @VERSION@"
if $release; then
  for value in "$homepage" "$contact" "$release_url"; do
    [[ $value != *.invalid[/\>]* && $value != *.invalid ]] ||
      fail "$value is marked not set: set it in CMakeLists.txt (README, Packages)"
  done
fi

# The hash that PACKAGE.sha256 gives for PACKAGE, checked against the file.
sha256_of() {
  local file=$packages/$1 hash name
  [ -f "$file" ] && [ -f "$file.sha256" ] || fail "no $1 with its .sha256 in $packages"
  read -r hash name <"$file.sha256"
  [ "$name" = "$1" ] || fail "$1.sha256 names $name"
  [[ $hash =~ ^[0-9a-f]{64}$ ]] || fail "$1.sha256 holds no SHA-256"
  [ "$(sha256sum <"$file" | cut -d ' ' -f 1)" = "$hash" ] || fail "$1 is not the file of $1.sha256"
  printf '%s' "$hash"
}
zip_hash=$(sha256_of "tagnix-$version-win64.zip")
src_hash=$(sha256_of "tagnix-$version.tar.gz")
# Nix writes a hash as SRI: sha256- and the digest's bytes in base64.
src_sri=sha256-$(printf "$(sed 's/../\\x&/g' <<<"$src_hash")" | base64 -w 0)

# Writes TEMPLATE, filled, to PACKAGES/channels/TARGET.
fill() { # template target
  local text target=$packages/channels/$2
  text=$(<"packaging/$1")
  text=${text//@RELEASE_URL_OF_VERSION@/${release_url//@VERSION@/\$version}}
  text=${text//@RELEASE_URL_OF_PKGVER@/${release_url//@VERSION@/\$pkgver}}
  text=${text//@RELEASE_URL_OF_NIX@/${release_url//@VERSION@/\$\{finalAttrs.version\}}}
  text=${text//@RELEASE_URL@/${release_url//@VERSION@/$version}}
  text=${text//@VERSION@/$version}
  text=${text//@HOMEPAGE@/$homepage}
  text=${text//@CONTACT@/$contact}
  text=${text//@SHA256_ZIP@/$zip_hash}
  text=${text//@SHA256_SRC@/$src_hash}
  text=${text//@SRI_SRC@/$src_sri}
  [[ ! $text =~ @[A-Z_]+@ ]] || fail "packaging/$1 holds ${BASH_REMATCH[0]}, which nothing fills"
  mkdir -p "${target%/*}"
  printf '%s\n' "$text" >"$target"
}

rm -rf "$packages/channels"
winget=winget/manifests/t/tagnix/tagnix/$version
for part in "" .installer .locale.en-US; do
  fill "winget/tagnix.tagnix$part.yaml.in" "$winget/tagnix.tagnix$part.yaml"
done
fill scoop/tagnix.json.in scoop/bucket/tagnix.json
fill homebrew/tagnix.rb.in homebrew/Formula/tagnix.rb
fill aur/PKGBUILD.in aur/tagnix/PKGBUILD
fill aur/.SRCINFO.in aur/tagnix/.SRCINFO
fill nix/package.nix.in nix/pkgs/by-name/ta/tagnix/package.nix
echo "fill.sh: filled for tagnix $version into $packages/channels"
