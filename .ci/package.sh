#!/usr/bin/env bash
# CI: install into a temporary prefix and run the installed program; check the
# before and after names of the README and the manual page, and the manual
# page itself; build the packages; check the .deb's file list and lintian,
# install it into a scratch root and read man tagnix; and run the .zip's
# tagnix.exe under Wine when there is a Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "package.sh: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(tagnix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"
usage_line="TAGNIX.EXE - filename stripper VERSION:  $version"

# Renames one real name in a fresh folder and checks the outcome; the words
# after the folder are the command that runs the program.
try_rename() {
  local dir=$1
  shift
  mkdir -p "$dir"
  touch "$dir/[DB]_Bleach_225_[C63D149C].avi"
  (cd "$dir" && echo y | "$@" "[DB]_Bleach_225_[C63D149C].avi" >/dev/null)
  [ -f "$dir/Bleach_225 [DB].avi" ] || fail "$* did not rename the file: $(ls "$dir")"
}

echo "== install into a temporary prefix"
cmake --preset release
cmake --build --preset release -j6
prefix=$tmp/prefix
cmake --install build/release --prefix "$prefix"
(cd "$prefix" && find . -type f | sort) >"$tmp/installed"
printf '%s\n' ./bin/tagnix ./share/man/man1/tagnix.1 | diff -u - "$tmp/installed" ||
  fail "cmake --install installed other files than expected"
first=$("$prefix/bin/tagnix" | head -n 1) || true
[ "$first" = "$usage_line" ] || fail "the installed program says \"$first\""
try_rename "$tmp/run" "$prefix/bin/tagnix"

echo "== the before and after names of the README and the manual page"
mkdir "$tmp/examples"
proposes() { # name, proposed name, where they are written
  touch "$tmp/examples/$1"
  local out
  out=$(cd "$tmp/examples" && "$prefix/bin/tagnix" "$1" </dev/null)
  [[ $out == *"$1 -> $2"$'\n'* || $out == *"$1 ->"$'\n'"$2"$'\n'* ]] ||
    fail "$3: tagnix proposes otherwise for $1:$out"
}
rows=0
while IFS= read -r row; do
  before=${row#'| `'}
  before=${before%%'` |'*}
  after=${row%'` |'}
  after=${after##*'| `'}
  proposes "$before" "$after" README.md
  rows=$((rows + 1))
done < <(grep -E '^\| `[^`]+` \| `[^`]+` \|$' README.md)
[ "$rows" -ge 3 ] || fail "README.md: found $rows before and after names, not 3"
# The manual page gives them as pairs of lines, each pair after an empty line.
mapfile -t pairs < <(sed -n '/^Names before and after:/,/^\.EE/p' doc/tagnix.1.in |
  grep -v -e '^\.' -e '^Names' -e '^$' | sed 's/\\-/-/g')
[ "${#pairs[@]}" -ge 2 ] || fail "doc/tagnix.1.in: no before and after names"
for ((i = 0; i + 1 < ${#pairs[@]}; i += 2)); do
  proposes "${pairs[i]}" "${pairs[i + 1]}" doc/tagnix.1.in
done

echo "== manual page"
page=$prefix/share/man/man1/tagnix.1
grep -q "^\.TH TAGNIX 1 .*\"tagnix $version\"" "$page" || fail "the manual page is not for $version"
groff -ww -man -z "$page" 2>"$tmp/groff"
[ ! -s "$tmp/groff" ] || fail "groff warns: $(cat "$tmp/groff")"
MANWIDTH=80 man --warnings -l "$page" >"$tmp/page.txt" 2>"$tmp/man"
[ ! -s "$tmp/man" ] || fail "man warns: $(cat "$tmp/man")"
grep -q "^EXIT STATUS" "$tmp/page.txt" || fail "man rendered no EXIT STATUS section"

echo "== packages"
JOBS=6 scripts/package.sh "$tmp/packages"
arch=$(dpkg --print-architecture)
deb=$tmp/packages/tagnix_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"

echo "== .deb file list"
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$tmp/deb-files"
cat >"$tmp/deb-expected" <<'EOF'
./usr/
./usr/bin/
./usr/bin/tagnix
./usr/share/
./usr/share/doc/
./usr/share/doc/tagnix/
./usr/share/doc/tagnix/changelog.gz
./usr/share/doc/tagnix/copyright
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tagnix.1.gz
EOF
diff -u "$tmp/deb-expected" "$tmp/deb-files" || fail "the .deb holds other files than expected"
for field in Package:tagnix Section:utils "Version:$version"; do
  [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "the .deb's ${field%%:*} is not ${field#*:}"
done

echo "== lintian"
lintian --fail-on error,warning "$deb"

echo "== the .deb installed into a scratch root, and man tagnix"
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc6 package; the host's libraries run the program.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$tmp/dpkg" 2>&1 ||
  fail "dpkg -i failed: $(cat "$tmp/dpkg")"
first=$("$root/usr/bin/tagnix" | head -n 1) || true
[ "$first" = "$usage_line" ] || fail "the packaged program does not start"
MANWIDTH=80 man --warnings -M "$root/usr/share/man" tagnix >"$tmp/man-deb.txt" 2>"$tmp/man"
[ ! -s "$tmp/man" ] || fail "man tagnix warns: $(cat "$tmp/man")"
grep -q "tagnix - tidy the bracketed tags" "$tmp/man-deb.txt" || fail "man tagnix shows no NAME section"
grep -q "^tagnix $version " "$tmp/man-deb.txt" || fail "man tagnix is not the page of $version"

echo "== .zip"
zip=$tmp/packages/tagnix-$version-win64.zip
if ! cmake --list-presets=configure 2>/dev/null | grep -q '"windows"'; then
  echo "skipped: no windows preset yet, so no Windows build and no .zip"
  exit 0
fi
[ -f "$zip" ] || fail "no $zip"
command -v wine >/dev/null || fail "wine is needed to run the .zip's tagnix.exe"
(cd "$tmp" && cmake -E tar tf "$zip" | sort) >"$tmp/zip-files"
printf '%s\n' "tagnix-$version-win64/README.txt" "tagnix-$version-win64/tagnix.exe" |
  diff -u - "$tmp/zip-files" || fail "the .zip holds other files than expected"
mkdir "$tmp/zip" && (cd "$tmp/zip" && cmake -E tar xf "$zip")
exe=$tmp/zip/tagnix-$version-win64/tagnix.exe
# Only what the zip holds: no library path that could hide a missing DLL.
first=$(cd "$tmp/zip" && env -u WINEPATH WINEDEBUG=-all wine "$exe" 2>"$tmp/wine" | head -n 1 | tr -d '\r') || true
[ "$first" = "$usage_line" ] ||
  fail "the zip's tagnix.exe says \"$first\" (does it need a DLL that the zip lacks?) $(cat "$tmp/wine")"
try_rename "$tmp/wine-run" env -u WINEPATH WINEDEBUG=-all wine "$exe"
echo "the zip's tagnix.exe runs under Wine"
