#!/usr/bin/env bash
# CI: what the README and the manual page show, run with the installed
# programs: their before and after names, the README's quick start as
# written, the manual's example of a word that is no pattern; and the licence
# of the .deb's copyright file, which must be LICENSE's.
#
#   .ci/package-docs.sh PREFIX   (where .ci/package-install.sh installed)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
prefix=$(realpath "${1:?usage: .ci/package-docs.sh PREFIX}")
make_scratch

echo "== the before and after names of the README and the manual page"
mkdir "$scratch/examples"
proposes() { # name, proposed name, where they are written
  touch "$scratch/examples/$1"
  local out
  out=$(cd "$scratch/examples" && "$prefix/bin/tagnix" "$1" </dev/null)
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
videos=$scratch/quick-home/Videos
mkdir -p "$videos"
one='[Grp] Show - 01 [ABCD1234].mkv' one_new='Show - 01 [Grp].mkv'
two='[Grp] Show - 02 [1234ABCD].mkv' two_new='Show - 02 [Grp].mkv'
touch "$videos/$one" "$videos/$two"
quick_run() { # line, its standard input
  HOME=$scratch/quick-home PATH="$prefix/bin:$PATH" bash -c "${quick[0]} && $1" <<<"$2" 2>&1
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
[ -d "$scratch/quick-home/.local/state/tagnix" ] || fail "no journal in ~/.local/state/tagnix"
[ -f "$videos/tagnix.tmp" ] && [ -f "$videos/tagnix2.tmp" ] || fail "no listing files to remove: $(names)"
quick_run "${quick[5]}" "" >/dev/null
[ ! -e "$videos/tagnix.tmp" ] && [ ! -e "$videos/tagnix2.tmp" ] || fail "the quick start's rm left: $(names)"

# The manual's example of a word that is no pattern.
touch "$scratch/examples/Bleach_225 [DB].avi"
out=$(cd "$scratch/examples" && "$prefix/bin/tagnix" "Bleach*" </dev/null)
[[ $out == *"(Bleach* != Bleach_225 [DB].avi)"* ]] || fail "tagnix \"Bleach*\" gives: $out"
grep -qF '.BR "(Bleach* != Bleach_225 [DB].avi)" .' doc/tagnix.1.in || fail "doc/tagnix.1.in lacks its Bleach* example"

# The folder's lock in tagnix's page: its file, the locks' two parts, and
# every message it gives, each as the program's source spells it.
MANWIDTH=10000 man -l "$prefix/share/man/man1/tagnix.1" 2>/dev/null | sed 's/  */ /g' >"$scratch/tagnix.txt"
section() { sed -n "/^$1\$/,/^[A-Z]/p" "$scratch/tagnix.txt"; }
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
  doc/debian/copyright | sed 's/^ //; s/^\.$//' >"$scratch/copyright-licence"
sed -n '/^Permission/,$p' LICENSE | diff -u - "$scratch/copyright-licence" ||
  fail "the licence of doc/debian/copyright is not LICENSE's"
