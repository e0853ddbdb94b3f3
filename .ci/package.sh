#!/usr/bin/env bash
# CI: install as the README says, without sudo, and run the installed
# programs; check the before and after names of the README and the manual
# page, and both manual pages; check that the licence and the .deb's copyright
# file agree; build the packages as on a bare machine (GoogleTest and the cross
# compiler hidden), then with everything; check the .deb's file list, lintian
# and the hardening, install it into a scratch root, read its manual pages and
# find it by apropos; the same for the arm64 .deb, its programs run under
# qemu; check the .rpm with rpmlint, install it into a scratch root, list it
# and remove it; run the programs of both static tarballs; run the .zip's
# two programs under Wine; and the README's common-mistakes box
# (.ci/common-mistakes.sh).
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
  [ "$(first_line "$@" "$tagnix")" = "$usage_line" ] || fail "$tagnix does not start"
  [ "$(first_line "$@" "$undo" --help)" = "$undo_line" ] || fail "$undo does not start"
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
rm -f build/release/installed_files.txt
HOME=$home cmake --install build/release --prefix "$home/.local"
prefix=$home/.local
(cd "$prefix" && find . -type f | sort) >"$tmp/installed"
cat >"$tmp/install-expected" <<'EOF'
./bin/tagnix
./bin/tagnix-undo
./share/bash-completion/completions/tagnix
./share/bash-completion/completions/tagnix-undo
./share/doc/tagnix/README
./share/fish/vendor_completions.d/tagnix-undo.fish
./share/fish/vendor_completions.d/tagnix.fish
./share/man/man1/tagnix-undo.1
./share/man/man1/tagnix.1
./share/zsh/site-functions/_tagnix
EOF
diff -u "$tmp/install-expected" "$tmp/installed" || fail "cmake --install installed other files than expected"
try_rename "$tmp/run" "$prefix/bin/tagnix" "$prefix/bin/tagnix-undo"
bash tests/completion_test.sh "$prefix/share/bash-completion/completions/tagnix" \
  "$prefix/share/bash-completion/completions/tagnix-undo"
mkdir "$tmp/completions"
cp "$prefix/share/zsh/site-functions/_tagnix" "$prefix"/share/fish/vendor_completions.d/*.fish "$tmp/completions/"
bash tests/completion_shells_test.sh zsh "$tmp/completions"
bash tests/completion_shells_test.sh fish "$tmp/completions"

echo "== installed_files.txt lists every install, as the README says"
# A second prefix, and a package, which writes install_manifest.txt anew.
cmake --install build/release --prefix "$tmp/second" >/dev/null
(cd build/release && cpack -G DEB -B "$tmp/manifest-deb" >/dev/null)
{
  sed "s|^\./|$prefix/|" "$tmp/install-expected"
  sed "s|^\./|$tmp/second/|" "$tmp/install-expected"
} | sort >"$tmp/listed-expected"
sort build/release/installed_files.txt | diff -u "$tmp/listed-expected" - ||
  fail "build/release/installed_files.txt does not list both installs alone"
# The README's two lines of removal, as written: no file and no folder of
# either prefix stays, since both were new.
mapfile -t removal < <(sed -n '/^### From source$/,/^## /p' README.md | grep -E '^(xargs rm|sort -r) .*installed_')
[ "${#removal[@]}" = 2 ] || fail "README.md: the source install's removal is not two lines: ${removal[*]}"
for line in "${removal[@]}"; do bash -c "$line" || fail "the README's removal failed: $line"; done
[ ! -e "$prefix" ] && [ ! -e "$tmp/second" ] || fail "the README's removal left: $(find "$prefix" "$tmp/second")"
rm -f build/release/installed_files.txt build/release/installed_folders.txt
HOME=$home cmake --install build/release --prefix "$home/.local" >/dev/null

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

echo "== the README's quick start, run"
# The quick start's six lines, without their comments, are these; each runs
# as written, after the first (cd ~/Videos), in a folder of videos.
mapfile -t quick < <(sed -n '/^## Quick start$/,/^> \*\*Common mistakes/p' README.md |
  sed -n '/^```$/,/^```$/p' | grep -v '^```$' | sed 's/ *#.*$//')
printf '%s\n' 'cd ~/Videos' "tagnix '*.mkv' </dev/null" "tagnix '*.mkv' 2>&1 | tee -a tagnix.log" \
  'tagnix-undo tagnix.log' 'tagnix-undo --last' 'rm -f tagnix.tmp tagnix2.tmp' |
  diff -u - <(printf '%s\n' "${quick[@]}") ||
  fail "README.md: the quick start is not the one that is run here"
videos=$tmp/quick-home/Videos
mkdir -p "$videos"
one='[Grp] Show - 01 [ABCD1234].mkv' one_new='Show - 01 [Grp].mkv'
two='[Grp] Show - 02 [1234ABCD].mkv' two_new='Show - 02 [Grp].mkv'
touch "$videos/$one" "$videos/$two"
quick_run() { # line, its standard input
  HOME=$tmp/quick-home PATH="$prefix/bin:$PATH" bash -c "${quick[0]} && $1" <<<"$2" 2>&1
}
unset XDG_STATE_HOME TAGNIX_JOURNAL
names() { (cd "$videos" && ls -- *.mkv); }
before=$(names)
out=$(quick_run "${quick[1]}" "")
[[ $out == *"$one -> $one_new"*"$two -> $two_new"* ]] || fail "the quick start's preview shows: $out"
[ "$(names)" = "$before" ] || fail "the quick start's preview renamed: $(names)"
quick_run "${quick[2]}" $'y\ny\n' >/dev/null
[ -f "$videos/$one_new" ] && [ -f "$videos/$two_new" ] || fail "the quick start's run did not rename: $(names)"
[ "$(grep -c 'ren "' "$videos/tagnix.log")" = 2 ] || fail "the quick start's log: $(cat "$videos/tagnix.log")"
quick_run "${quick[3]}" $'y\ny\n' >/dev/null
[ -f "$videos/$one" ] && [ -f "$videos/$two" ] || fail "the quick start's undo did not rename back: $(names)"
# Without a log: the journal's newest run, taken back from another folder.
quick_run "yes y | tagnix '*.mkv' >/dev/null 2>&1 && cd / && ${quick[4]}" $'y\ny\n' >/dev/null
[ -f "$videos/$one" ] && [ -f "$videos/$two" ] || fail "the quick start's --last did not rename back: $(names)"
[ -d "$tmp/quick-home/.local/state/tagnix" ] || fail "no journal in ~/.local/state/tagnix"
[ -f "$videos/tagnix.tmp" ] && [ -f "$videos/tagnix2.tmp" ] || fail "no listing files to remove: $(names)"
quick_run "${quick[5]}" "" >/dev/null
[ ! -e "$videos/tagnix.tmp" ] && [ ! -e "$videos/tagnix2.tmp" ] || fail "the quick start's rm left: $(names)"

# The manual's example of a word that is no pattern.
touch "$tmp/examples/Bleach_225 [DB].avi"
out=$(cd "$tmp/examples" && "$prefix/bin/tagnix" "Bleach*" </dev/null)
[[ $out == *"(Bleach* != Bleach_225 [DB].avi)"* ]] || fail "tagnix \"Bleach*\" gives: $out"
grep -qF '.BR "(Bleach* != Bleach_225 [DB].avi)" .' doc/tagnix.1.in || fail "doc/tagnix.1.in lacks its Bleach* example"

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
# The folder's lock in tagnix's page: its file, the locks' two parts, and
# every message it gives, each as the program's source spells it.
MANWIDTH=10000 man -l "$prefix/share/man/man1/tagnix.1" 2>/dev/null | sed 's/  */ /g' >"$tmp/tagnix.txt"
section() { sed -n "/^$1\$/,/^[A-Z]/p" "$tmp/tagnix.txt"; }
section FILES | grep -q '^ *\.tagnix\.lock$' || fail "tagnix.1: FILES names no .tagnix.lock"
section SAFETY | grep -q 'on one machine or on several' || fail "tagnix.1: SAFETY lets only one machine's runs take turns"
for message in "Waiting for another program that holds the folder's lock." "Waiting for the folder's lock .tagnix.lock," \
  "Took over the folder's lock .tagnix.lock from" "The folder's lock .tagnix.lock cannot be removed:"; do
  section DIAGNOSTICS | grep -qF "$message" || fail "tagnix.1: DIAGNOSTICS lacks: $message"
  grep -rqF "${message%% .tagnix.lock*}" src/platform || fail "src/platform no longer says: $message"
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

echo "== packages as on a bare machine: no GoogleTest, no cross compilers, no rpmbuild"
rm -rf build/package
bash .ci/bare-package.sh "$tmp" "$tmp/bare-packages" >"$tmp/bare.log" 2>&1 ||
  fail "package.sh failed on a bare machine: $(tail -n 20 "$tmp/bare.log")"
grep -qx 'package.sh: skipped the .zip: no x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)' \
  "$tmp/bare.log" || fail "package.sh did not say that it skipped the .zip: $(cat "$tmp/bare.log")"
grep -qx 'package.sh: skipped the .rpm: no rpmbuild (Debian package rpm)' "$tmp/bare.log" ||
  fail "package.sh did not say that it skipped the .rpm: $(cat "$tmp/bare.log")"
grep -qx 'package.sh: skipped the arm64 .deb and tarball: no aarch64-linux-gnu-g++ (Debian package g++-aarch64-linux-gnu)' \
  "$tmp/bare.log" || fail "package.sh did not say that it skipped the arm64 builds: $(cat "$tmp/bare.log")"
[ -f "$tmp/bare-packages/tagnix-$version-linux-x86_64.tar.gz" ] || fail "no static tarball from a bare machine"
arch=$(dpkg --print-architecture)
[ -f "$tmp/bare-packages/tagnix_${version}_${arch}.deb" ] || fail "no .deb from a bare machine"
[ -z "$(find "$tmp/bare-packages" -name '*.zip' -o -name '*.rpm' -o -name '*arm64*' -o -name '*aarch64*')" ] ||
  fail "a .zip, .rpm or arm64 package from a bare machine: $(ls "$tmp/bare-packages")"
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
deb_arm64=$tmp/packages/tagnix_${version}_arm64.deb
for package in "$deb" "$deb_arm64"; do
  dpkg-deb -c "$package" | awk '{ print $NF }' | sort | diff -u "$tmp/deb-expected" - ||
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
  lintian --fail-on error,warning,info -I "$package" >"$tmp/lintian" 2>&1 || true
  grep -v '^running with root privileges' "$tmp/lintian" >"$tmp/lintian-tags" || true
  [ ! -s "$tmp/lintian-tags" ] || fail "lintian on $package: $(cat "$tmp/lintian-tags")"
done

echo "== hardening: hardening-check, and no .comment section"
mkdir "$tmp/deb-files-amd64" "$tmp/deb-files-arm64"
dpkg-deb -x "$deb" "$tmp/deb-files-amd64"
dpkg-deb -x "$deb_arm64" "$tmp/deb-files-arm64"
# Control-flow protection (CET) is skipped: Debian 12's own start files lack
# its mark, so that no program linked here has it.
hardening-check --nocfprotection "$tmp/deb-files-amd64/usr/bin/tagnix" "$tmp/deb-files-amd64/usr/bin/tagnix-undo"
for program in "$tmp"/deb-files-*/usr/bin/*; do
  ! readelf -S "$program" | grep -q '\.comment' || fail "$program has a .comment section"
done
file "$tmp"/deb-files-arm64/usr/bin/* | grep -c 'pie executable, ARM aarch64' | grep -qx 2 ||
  fail "the arm64 .deb's programs are not arm64 PIE: $(file "$tmp"/deb-files-arm64/usr/bin/*)"

echo "== the .deb installed into a scratch root, and its manual pages"
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc6 package; the host's libraries run the program.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$tmp/dpkg" 2>&1 ||
  fail "dpkg -i failed: $(cat "$tmp/dpkg")"
try_rename "$tmp/deb-run" "$root/usr/bin/tagnix" "$root/usr/bin/tagnix-undo"
cmp "$root/usr/share/doc/tagnix/copyright" doc/debian/copyright || fail "the .deb's copyright file is not ours"
grep -q "^tagnix $version" "$root/usr/share/doc/tagnix/README" || fail "the .deb's README is not for $version"
# The README's compinit line lets zsh find the .deb's completion.
compinit_line=$(sed -n '/^### Debian and Ubuntu: the .deb$/,/^### /p' README.md | grep -E '^echo .*compinit.*zshrc$')
[ -n "$compinit_line" ] || fail "README.md: the .deb section has no compinit line for ~/.zshrc"
mkdir "$tmp/zsh-home"
HOME=$tmp/zsh-home bash -c "$compinit_line"
[[ $(HOME=$tmp/zsh-home ZDOTDIR=$tmp/zsh-home zsh -ic "fpath=('$root/usr/share/zsh/vendor-completions' \$fpath); \
  source ~/.zshrc; print -r -- \${_comps[tagnix]}" 2>/dev/null) == *_tagnix ]] ||
  fail "zsh finds no completion of the .deb after the README's compinit line"
mandb -q "$root/usr/share/man"
apropos -M "$root/usr/share/man" rename | grep -q '^tagnix (1) ' || fail "apropos rename does not find tagnix"
for page in "tagnix:tagnix - rename video files to tidy the bracketed tags in their names" "tagnix-undo:tagnix-undo - take back the renames"; do
  name=${page%%:*}
  MANWIDTH=80 man --warnings -M "$root/usr/share/man" "$name" >"$tmp/man-deb.txt" 2>"$tmp/man"
  [ ! -s "$tmp/man" ] || fail "man $name warns: $(cat "$tmp/man")"
  grep -q "${page#*:}" "$tmp/man-deb.txt" || fail "man $name shows no NAME section"
  grep -q "^tagnix $version " "$tmp/man-deb.txt" || fail "man $name is not the page of $version"
done

echo "== the arm64 .deb's programs under qemu-aarch64"
root_arm64=$tmp/root-arm64
mkdir -p "$root_arm64/var/lib/dpkg/info" "$root_arm64/var/lib/dpkg/updates"
touch "$root_arm64/var/lib/dpkg/status"
dpkg --root="$root_arm64" --force-depends --force-architecture --force-not-root --log=/dev/null \
  -i "$deb_arm64" >"$tmp/dpkg" 2>&1 || fail "dpkg -i of the arm64 .deb failed: $(cat "$tmp/dpkg")"
QEMU_LD_PREFIX=/usr/aarch64-linux-gnu try_rename "$tmp/arm64-run" "$root_arm64/usr/bin/tagnix" \
  "$root_arm64/usr/bin/tagnix-undo" qemu-aarch64-static

echo "== .rpm: rpmlint, installed into a scratch root, listed and removed"
rpm_file=$tmp/packages/tagnix-$version-1.x86_64.rpm
[ -f "$rpm_file" ] || fail "no $rpm_file"
rpmlint -c .ci/rpmlint.toml "$rpm_file"
rpm_root=$tmp/rpm-root
mkdir "$rpm_root"
rpm --root "$rpm_root" --initdb
# The scratch root has no glibc package; the host's libraries run the program.
rpm --root "$rpm_root" --nodeps -i "$rpm_file"
[ "$(rpm --root "$rpm_root" -qa)" = "tagnix-$version-1.x86_64" ] || fail "rpm -qa does not list tagnix alone"
rpm --root "$rpm_root" -ql tagnix | sort >"$tmp/rpm-files"
cat >"$tmp/rpm-expected" <<'EOF'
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
diff -u "$tmp/rpm-expected" "$tmp/rpm-files" || fail "the .rpm holds other files than expected"
try_rename "$tmp/rpm-run" "$rpm_root/usr/bin/tagnix" "$rpm_root/usr/bin/tagnix-undo"
rpm --root "$rpm_root" --nodeps -e tagnix
[ -z "$(rpm --root "$rpm_root" -qa)" ] && [ ! -e "$rpm_root/usr/bin/tagnix" ] || fail "rpm -e left tagnix behind"

echo "== the static tarballs"
for machine in x86_64 aarch64; do
  name=tagnix-$version-linux-$machine
  tarball=$tmp/packages/$name.tar.gz
  [ -f "$tarball" ] || fail "no $tarball"
  tar -tzf "$tarball" | grep -v '/$' | sort >"$tmp/tar-files"
  {
    printf '%s\n' "$name/LICENSE" "$name/README"
    grep -v '/doc/' "$tmp/install-expected" | sed "s|^\\./|$name/|"
  } | sort >"$tmp/tar-expected"
  diff -u "$tmp/tar-expected" "$tmp/tar-files" || fail "$tarball holds other files than expected"
  mkdir "$tmp/tar-$machine"
  tar -xzf "$tarball" -C "$tmp/tar-$machine"
  unpacked=$tmp/tar-$machine/$name
  cmp "$unpacked/LICENSE" LICENSE || fail "$tarball's LICENSE is not ours"
  for program in "$unpacked"/bin/*; do
    file "$program" | grep -q 'static-pie linked' || fail "$program is not statically linked: $(file "$program")"
    ! readelf -S "$program" | grep -q '\.comment' || fail "$program has a .comment section"
  done
  runner=()
  [ "$machine" = x86_64 ] || runner=(env -u QEMU_LD_PREFIX qemu-aarch64-static)
  try_rename "$tmp/tar-run-$machine" "$unpacked/bin/tagnix" "$unpacked/bin/tagnix-undo" "${runner[@]}"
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

echo "== the README's common-mistakes box, run in bash and in Wine's cmd"
bash .ci/common-mistakes.sh "$prefix" "$unpacked"
