#!/usr/bin/env bash
# CI: the packages of FOLDER carry the project's identity as CMakeLists.txt
# sets it beside the version, and nothing else: the .debs' Maintainer and
# Homepage, the .rpm's Packager and URL, and the contact of both changelogs.
#
#   .ci/identity.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh
homepage=$(setting TAGNIX_HOMEPAGE) contact=$(setting TAGNIX_CONTACT)
[ -n "$homepage" ] && [ -n "$contact" ] || fail "no TAGNIX_HOMEPAGE or TAGNIX_CONTACT in CMakeLists.txt"
make_scratch
tmp=$scratch

debs=0
for deb in "$1"/*.deb; do
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$contact" ] || fail "${deb##*/}'s Maintainer is $(dpkg-deb -f "$deb" Maintainer)"
  [ "$(dpkg-deb -f "$deb" Homepage)" = "$homepage" ] || fail "${deb##*/}'s Homepage is $(dpkg-deb -f "$deb" Homepage)"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tagnix/changelog.gz | gunzip >"$tmp/changelog"
  grep -qF -- " -- $contact  " "$tmp/changelog" || fail "${deb##*/}'s changelog is not signed by $contact"
  debs=$((debs + 1))
done
[ "$debs" -ge 1 ] || fail "no .deb in $1"
for rpm_file in "$1"/*.rpm; do
  [ "$(rpm -qp --qf '%{PACKAGER}' "$rpm_file")" = "$contact" ] || fail "${rpm_file##*/}'s Packager is not $contact"
  [ "$(rpm -qp --qf '%{URL}' "$rpm_file")" = "$homepage" ] || fail "${rpm_file##*/}'s URL is not $homepage"
  rpm -qp --changelog "$rpm_file" | grep -qF -- "$contact" || fail "${rpm_file##*/}'s changelog does not name $contact"
done
echo "the packages name the home page and the contact of CMakeLists.txt"
