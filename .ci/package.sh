#!/usr/bin/env bash
# CI: install as the README says, without sudo, and run the installed
# programs; check the before and after names of the README and the manual
# page, and both manual pages; check that the licence and the .deb's copyright
# file agree; build the packages as on a bare machine (GoogleTest and the cross
# compiler hidden), then with everything; check the .deb's file list and
# lintian, install it into a scratch root and read its manual pages; and run
# the .zip's two programs under Wine.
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
undo_line="tagnix-undo - takes back renames of tagnix VERSION:  $version"

# The first line that a program prints, without a CR.
first_line() { "$@" 2>/dev/null | head -n 1 | tr -d '\r' || true; }

# In a fresh folder: renames one real name with TAGNIX, its output saved, and
# takes the rename back with UNDO; checks both outcomes. A runner (wine) may
# come before the two programs.
try_rename() { # folder tagnix undo [runner...]
  local dir=$1 tagnix=$2 undo=$3
  shift 3
  mkdir -p "$dir"
  touch "$dir/[DB]_Bleach_225_[C63D149C].avi"
  (cd "$dir" && echo y | "$@" "$tagnix" "[DB]_Bleach_225_[C63D149C].avi" >tagnix.log)
  [ -f "$dir/Bleach_225 [DB].avi" ] || fail "$tagnix did not rename the file: $(ls "$dir")"
  (cd "$dir" && echo y | "$@" "$undo" tagnix.log >/dev/null) || fail "$undo tagnix.log failed"
  [ -f "$dir/[DB]_Bleach_225_[C63D149C].avi" ] && [ ! -e "$dir/Bleach_225 [DB].avi" ] ||
    fail "$undo did not take the rename back: $(ls "$dir")"
}

echo "== install without sudo into a prefix, as the README says"
home=$tmp/home
mkdir "$home"
cmake --preset release && cmake --build --preset release -j"$(nproc)"
HOME=$home cmake --install build/release --prefix "$home/.local"
prefix=$home/.local
(cd "$prefix" && find . -type f | sort) >"$tmp/installed"
printf '%s\n' ./bin/tagnix ./bin/tagnix-undo ./share/bash-completion/completions/tagnix \
  ./share/man/man1/tagnix-undo.1 ./share/man/man1/tagnix.1 | diff -u - "$tmp/installed" ||
  fail "cmake --install installed other files than expected"
[ "$(first_line "$prefix/bin/tagnix")" = "$usage_line" ] || fail "the installed tagnix does not start"
[ "$(first_line "$prefix/bin/tagnix-undo" --help)" = "$undo_line" ] || fail "the installed tagnix-undo does not start"
try_rename "$tmp/run" "$prefix/bin/tagnix" "$prefix/bin/tagnix-undo"
bash tests/completion_test.sh "$prefix/share/bash-completion/completions/tagnix"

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
# Rows of two names, and of two names and a note: | `BEFORE` | `AFTER` | ... |
while IFS='`' read -r _ before _ after _; do
  proposes "$before" "$after" README.md
  rows=$((rows + 1))
done < <(grep -E '^\| `[^`]+` \| `[^`]+` \|( [^|]+ \|)?$' README.md)
[ "$rows" -ge 7 ] || fail "README.md: found $rows before and after names, not 7"
# The manual page gives them as pairs of lines, each pair after an empty line.
mapfile -t pairs < <(sed -n '/^Names before and after:/,/^\.EE/p' doc/tagnix.1.in |
  grep -v -e '^\.' -e '^Names' -e '^$' | sed 's/\\-/-/g')
[ "${#pairs[@]}" -ge 2 ] || fail "doc/tagnix.1.in: no before and after names"
for ((i = 0; i + 1 < ${#pairs[@]}; i += 2)); do
  proposes "${pairs[i]}" "${pairs[i + 1]}" doc/tagnix.1.in
done

echo "== manual pages"
for name in tagnix tagnix-undo; do
  page=$prefix/share/man/man1/$name.1
  grep -q "^\.TH ${name^^} 1 .*\"tagnix $version\"" "$page" || fail "the manual page of $name is not for $version"
  groff -ww -man -z "$page" 2>"$tmp/groff"
  [ ! -s "$tmp/groff" ] || fail "groff warns on $name.1: $(cat "$tmp/groff")"
  MANWIDTH=80 man --warnings -l "$page" >"$tmp/page.txt" 2>"$tmp/man"
  [ ! -s "$tmp/man" ] || fail "man warns on $name.1: $(cat "$tmp/man")"
  grep -q "^EXIT STATUS" "$tmp/page.txt" || fail "man rendered no EXIT STATUS section of $name.1"
done

echo "== the licence and the .deb's copyright file"
# The copyright file is machine-readable, and its licence text is LICENSE's.
head -n 1 doc/debian/copyright |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "doc/debian/copyright is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $holder" doc/debian/copyright || fail "doc/debian/copyright does not name \"$holder\""
awk '/^License: Expat$/ { text = ""; on = 1; next } on { text = text $0 "\n" } END { printf "%s", text }' \
  doc/debian/copyright | sed 's/^ //; s/^\.$//' >"$tmp/copyright-licence"
sed -n '/^Permission/,$p' LICENSE | diff -u - "$tmp/copyright-licence" ||
  fail "the licence of doc/debian/copyright is not LICENSE's"

echo "== packages as on a bare machine: no GoogleTest, no cross compiler"
rm -rf build/package
bash .ci/bare-package.sh "$tmp" "$tmp/bare-packages" >"$tmp/bare.log" 2>&1 ||
  fail "package.sh failed on a bare machine: $(tail -n 20 "$tmp/bare.log")"
grep -qx 'package.sh: skipped the .zip: no x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)' \
  "$tmp/bare.log" || fail "package.sh did not say that it skipped the .zip: $(cat "$tmp/bare.log")"
arch=$(dpkg --print-architecture)
[ -f "$tmp/bare-packages/tagnix_${version}_${arch}.deb" ] || fail "no .deb from a bare machine"
[ -z "$(find "$tmp/bare-packages" -name '*.zip')" ] || fail "a .zip from a bare machine"
[ ! -e build/package/release/tests ] || fail "package.sh built the tests"

echo "== packages"
JOBS=$(nproc) scripts/package.sh "$tmp/packages"
deb=$tmp/packages/tagnix_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"

echo "== .deb file list"
dpkg-deb -c "$deb" | awk '{ print $NF }' | sort >"$tmp/deb-files"
cat >"$tmp/deb-expected" <<'EOF'
./usr/
./usr/bin/
./usr/bin/tagnix
./usr/bin/tagnix-undo
./usr/share/
./usr/share/bash-completion/
./usr/share/bash-completion/completions/
./usr/share/bash-completion/completions/tagnix
./usr/share/doc/
./usr/share/doc/tagnix/
./usr/share/doc/tagnix/changelog.gz
./usr/share/doc/tagnix/copyright
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/tagnix-undo.1.gz
./usr/share/man/man1/tagnix.1.gz
EOF
diff -u "$tmp/deb-expected" "$tmp/deb-files" || fail "the .deb holds other files than expected"
for field in Package:tagnix Section:utils "Version:$version"; do
  [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "the .deb's ${field%%:*} is not ${field#*:}"
done

echo "== lintian"
lintian --fail-on error,warning "$deb"

echo "== the .deb installed into a scratch root, and its manual pages"
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc6 package; the host's libraries run the program.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$tmp/dpkg" 2>&1 ||
  fail "dpkg -i failed: $(cat "$tmp/dpkg")"
[ "$(first_line "$root/usr/bin/tagnix")" = "$usage_line" ] || fail "the packaged tagnix does not start"
try_rename "$tmp/deb-run" "$root/usr/bin/tagnix" "$root/usr/bin/tagnix-undo"
cmp "$root/usr/share/doc/tagnix/copyright" doc/debian/copyright || fail "the .deb's copyright file is not ours"
for page in "tagnix:tagnix - tidy the bracketed tags" "tagnix-undo:tagnix-undo - take back the renames"; do
  name=${page%%:*}
  MANWIDTH=80 man --warnings -M "$root/usr/share/man" "$name" >"$tmp/man-deb.txt" 2>"$tmp/man"
  [ ! -s "$tmp/man" ] || fail "man $name warns: $(cat "$tmp/man")"
  grep -q "${page#*:}" "$tmp/man-deb.txt" || fail "man $name shows no NAME section"
  grep -q "^tagnix $version " "$tmp/man-deb.txt" || fail "man $name is not the page of $version"
done

echo "== .zip"
zip=$tmp/packages/tagnix-$version-win64.zip
[ -f "$zip" ] || fail "no $zip"
command -v wine >/dev/null || fail "wine is needed to run the .zip's programs"
(cd "$tmp" && cmake -E tar tf "$zip" | sort) >"$tmp/zip-files"
printf "tagnix-$version-win64/%s\n" LICENSE.txt README.txt tagnix-undo.exe tagnix.exe |
  diff -u - "$tmp/zip-files" || fail "the .zip holds other files than expected"
mkdir "$tmp/zip" && (cd "$tmp/zip" && cmake -E tar xf "$zip")
unpacked=$tmp/zip/tagnix-$version-win64
tr -d '\r' <"$unpacked/LICENSE.txt" | cmp - LICENSE || fail "the zip's LICENSE.txt is not LICENSE"
# Only what the zip holds: no library path that could hide a missing DLL.
wine=(env -u WINEPATH WINEDEBUG=-all wine)
first=$(cd "$tmp/zip" && first_line "${wine[@]}" "$unpacked/tagnix.exe")
[ "$first" = "$usage_line" ] || fail "the zip's tagnix.exe says \"$first\" (does it need a DLL that the zip lacks?)"
first=$(cd "$tmp/zip" && first_line "${wine[@]}" "$unpacked/tagnix-undo.exe" --help)
[ "$first" = "$undo_line" ] || fail "the zip's tagnix-undo.exe says \"$first\""
try_rename "$tmp/wine-run" "$unpacked/tagnix.exe" "$unpacked/tagnix-undo.exe" "${wine[@]}"
echo "the zip's tagnix.exe and tagnix-undo.exe run under Wine"
