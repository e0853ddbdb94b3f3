#!/usr/bin/env bash
# CI: the release channels, from the packages of one build (FOLDER, as
# scripts/package.sh writes it): packaging/fill.sh fills every template from
# the packages and their .sha256 files, then each channel's check runs on the
# filled files: the winget and Scoop manifests against their schemas and the
# zip (.ci/channels/windows.py); the Homebrew formula by ruby -c and its
# install and test do through a stand-in (.ci/channels/brew.rb); the AUR's
# PKGBUILD and .SRCINFO through makepkg and pacman (.ci/channels/aur.sh);
# the Nix package.nix through nix-build (.ci/channels/nix.sh). Then a broken
# copy of each channel's files must be refused by the same check, and fill.sh
# --release must refuse the settings while they are marked not set. The
# schemas are outside the project, in ../shared/schemas.
#
#   .ci/channels.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh
packages=$(realpath "$1")
make_scratch
tmp=$scratch
schemas=$(realpath ../shared/schemas)
source_tarball=$packages/tagnix-$version.tar.gz
# Debian's python, which has python3-jsonschema and python3-yaml.
python=/usr/bin/python3

echo "== the templates hold no version and no URL of the project's own"
# They come from CMakeLists.txt alone; the schema lines name the schemas.
if grep -rnE -e "(^|[^0-9.])${version//./\\.}([^0-9]|$)" -e 'https?://' packaging --exclude=fill.sh |
  grep -v ':1:# yaml-language-server: \$schema=https://aka\.ms/winget-manifest\.'; then
  fail "a template of packaging/ writes the version or a URL itself"
fi

echo "== the templates filled from the packages"
bash packaging/fill.sh "$packages"
filled=$packages/channels

# Each check, on the channels folder given.
check_windows() {
  "$python" .ci/channels/windows.py "$schemas" "$version" "$packages/tagnix-$version-win64.zip" \
    "$1/winget" "$1/scoop/bucket/tagnix.json"
}
check_brew() {
  ruby -c "$1/homebrew/Formula/tagnix.rb" >/dev/null && ruby .ci/channels/brew.rb "$1/homebrew/Formula/tagnix.rb" "$source_tarball"
}
check_aur() { bash .ci/channels/aur.sh "$@"; }
check_nix() { bash .ci/channels/nix.sh "$1/nix/pkgs/by-name/ta/tagnix/package.nix" "$source_tarball"; }

echo "== winget and Scoop: the schemas, the files and the zip"
check_windows "$filled"
echo "== Homebrew: ruby -c, install and test do through the stand-in"
check_brew "$filled" >"$tmp/brew.log" 2>&1 || fail "the formula's check failed: $(tail -n 30 "$tmp/brew.log")"
tail -n 1 "$tmp/brew.log"
echo "== AUR: .SRCINFO, makepkg as nobody, pacman into a scratch root"
check_aur "$filled/aur/tagnix" "$source_tarball"
echo "== Nix: parse, source hash, nix-build with the install check"
check_nix "$filled"

# A broken copy: the filled files copied, FILES of them (blank-separated)
# edited by the sed script, and CHECK run on the copy must fail and say TEXT.
refused() { # check files sed-script text
  local check=$1 files=$2 script=$3 text=$4 file
  rm -rf "$tmp/broken"
  cp -r "$filled" "$tmp/broken"
  for file in $files; do
    sed -i "$script" "$tmp/broken/$file"
    ! cmp -s "$filled/$file" "$tmp/broken/$file" || fail "the sed script $script changes nothing in $file"
  done
  if "$check" "$tmp/broken" >"$tmp/out" 2>&1; then
    fail "$check accepts $file broken by $script"
  fi
  grep -qF -- "$text" "$tmp/out" || fail "$check refuses $file broken by $script, but not with \"$text\": $(cat "$tmp/out")"
  echo "refused: $files with $script"
}
aur_broken() { check_aur --verify-only "$1/aur/tagnix" "$source_tarball"; }

echo "== broken copies, each refused by its channel's check"
w=winget/manifests/t/tagnix/tagnix/$version
refused check_windows "$w/tagnix.tagnix.installer.yaml" '/InstallerSha256/d' "'InstallerSha256' is a required property"
refused check_windows "$w/tagnix.tagnix.installer.yaml" 's/NestedInstallerType: portable/NestedInstallerType: zip/' \
  "NestedInstallerType: 'zip' is not one of"
refused check_windows "$w/tagnix.tagnix.installer.yaml" 's/PortableCommandAlias: tagnix-undo/PortableComandAlias: tagnix-undo/' \
  "('PortableComandAlias' was unexpected)"
refused check_windows "$w/tagnix.tagnix.installer.yaml" 's/tagnix-undo\.exe/tagnix_undo.exe/' "is not in tagnix-$version-win64.zip"
refused check_windows "$w/tagnix.tagnix.yaml" "s/PackageVersion: \"$version\"/PackageVersion: $version/" "is not of type 'string'"
refused check_windows "$w/tagnix.tagnix.locale.en-US.yaml" 's/^PackageLocale: en-US/PackageLocale: en-GB/' \
  "is not the locale file's"
refused check_windows scoop/bucket/tagnix.json 's/"bin"/"bins"/' "('bins' was unexpected)"
refused check_windows scoop/bucket/tagnix.json '/"license"/d' "'license' is a required property"
refused check_windows scoop/bucket/tagnix.json 's/"64bit"/"amd64"/' "('amd64' was unexpected)"
refused check_windows scoop/bucket/tagnix.json '0,/"hash": "[0-9a-f]/s//"hash": "X/' "is not the hash of"
refused check_windows scoop/bucket/tagnix.json 's|/v\$version/|/$version/|' "autoupdate's url"
refused check_brew homebrew/Formula/tagnix.rb '0,/^  end$/{//d}' "syntax error"
refused check_brew homebrew/Formula/tagnix.rb 's/sha256 "[0-9a-f]/sha256 "X/' "is not the tarball's"
refused check_brew homebrew/Formula/tagnix.rb 's/^  homepage /  home_page /' "home_page"
refused aur_broken aur/tagnix/PKGBUILD 's/^pkgrel=1$/pkgrel=2/' ".SRCINFO is not what makepkg --printsrcinfo makes"
refused aur_broken "aur/tagnix/PKGBUILD aur/tagnix/.SRCINFO" "s/[0-9a-f]\{64\}/$(printf '0%.0s' {1..64})/" \
  "makepkg --verifysource refuses the source"
refused check_nix nix/pkgs/by-name/ta/tagnix/package.nix 's/hash = "sha256-./hash = "sha256-A/' "the source hash is"
refused check_nix nix/pkgs/by-name/ta/tagnix/package.nix 's/^  pname = "tagnix";$/  pname = "tagnix"/' \
  "nix-instantiate cannot parse"

echo "== fill.sh --release refuses the settings marked not set"
if grep -q '^set(TAGNIX_[A-Z_]* ".*\.invalid' CMakeLists.txt; then
  ! bash packaging/fill.sh --release "$packages" 2>"$tmp/out" || fail "fill.sh --release fills settings marked not set"
  grep -q 'is marked not set' "$tmp/out" || fail "fill.sh --release says: $(cat "$tmp/out")"
  echo "refused: fill.sh --release while a setting is under .invalid"
fi
echo "the channels' files are filled from the packages and checked, and each broken copy is refused"
