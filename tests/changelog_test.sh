#!/usr/bin/env bash
# The packages' changelogs made from a CHANGELOG.md by cmake/changelog.cmake:
# a table of release dates (January and February count in the year before,
# a leap day, a century) whose weekdays and formats date(1) gives; the .deb's
# changelog read back by dpkg-parsechangelog; a ; in a change kept; and a line
# that is neither a release nor a change refused. Skips (77) without
# dpkg-parsechangelog.
#
#   tests/changelog_test.sh CMAKE
set -euo pipefail
cmake=$1
command -v dpkg-parsechangelog >/dev/null || { echo "no dpkg-parsechangelog (Debian: dpkg-dev)"; exit 77; }
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "changelog_test.sh: $*" >&2
  exit 1
}
export LC_ALL=C TZ=UTC

cat >"$dir/run.cmake" <<RUN
include("$here/cmake/changelog.cmake")
tagnix_changelogs("$dir/CHANGELOG.md" "Some One <one@example.org>" "$dir/deb" "$dir/rpm" top)
file(WRITE "$dir/top" "\${top}")
RUN

# version and date, newest first
releases=("0.4 2027-01-05" "0.3 2026-12-22" "0.2 2024-02-29" "0.1 2000-03-01")
{
  printf '# Changes\n\nText before the first release is left out.\n'
  for release in "${releases[@]}"; do
    printf '\n## %s (%s)\n\n- A change of %s; it goes on\n  on a second line.\n' "${release% *}" "${release#* }" \
      "${release% *}"
  done
} >"$dir/CHANGELOG.md"
"$cmake" -P "$dir/run.cmake" || fail "cmake refused a good CHANGELOG.md"
[ "$(cat "$dir/top")" = 0.4 ] || fail "the top version is $(cat "$dir/top"), not 0.4"

{
  for release in "${releases[@]}"; do
    version=${release% *} day=${release#* }
    printf 'tagnix (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * A change of %s; it goes on\n    on a second line.\n\n' "$version"
    printf ' -- Some One <one@example.org>  %s\n' "$(date -d "$day" '+%a, %d %b %Y %T +0000')"
    [ "$version" = 0.1 ] || printf '\n'
  done
} | diff -u - "$dir/deb" || fail "the .deb's changelog is not as expected"
{
  for release in "${releases[@]}"; do
    version=${release% *} day=${release#* }
    printf '* %s Some One <one@example.org> - %s-1\n' "$(date -d "$day" '+%a %b %-d %Y')" "$version"
    printf -- '- A change of %s; it goes on\n  on a second line.\n' "$version"
    [ "$version" = 0.1 ] || printf '\n'
  done
} | diff -u - "$dir/rpm" || fail "the .rpm's changelog is not as expected"

dpkg-parsechangelog -l "$dir/deb" --all >"$dir/parsed" 2>"$dir/warnings" || fail "dpkg-parsechangelog refused it"
[ ! -s "$dir/warnings" ] || fail "dpkg-parsechangelog warns: $(cat "$dir/warnings")"
[ "$(dpkg-parsechangelog -l "$dir/deb" -S Version)" = 0.4 ] || fail "dpkg-parsechangelog reads another version"

printf '## 0.1 (2026-12-22)\n\n- A change.\nNo change at all.\n' >"$dir/CHANGELOG.md"
! "$cmake" -P "$dir/run.cmake" 2>"$dir/error" || fail "cmake took a line that is no change"
# cmake wraps its message
tr -s ' \n' '  ' <"$dir/error" | grep -q 'CHANGELOG.md:4: neither a release, a change nor its next line: No change at all.' ||
  fail "the refusal says: $(cat "$dir/error")"
echo "the changelogs of ${#releases[@]} releases as expected"
