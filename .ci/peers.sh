#!/usr/bin/env bash
# CI: the README's table beside other renaming tools, for the ones Debian
# packages (rename, mmv, detox; apt-get install rename mmv detox): each is run
# on the table's name in a folder that already holds the name it would make,
# and with -n, and what the table quotes of each must be in what it printed.
#
#   .ci/peers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
for program in rename mmv detox; do
  command -v "$program" >/dev/null || fail "needs $program (Debian: apt-get install rename mmv detox)"
done
old='[DB]_Bleach_225_[C63D149C].avi'
make_scratch
tmp=$scratch

# Runs a tool in a fresh folder that holds the old name and the names given;
# prints what it said, OLD and NEW in place of the names.
try() { # new-name-or-empty, taken-name-or-empty, command...
  local new=$1 taken=$2 out
  shift 2
  rm -rf "$tmp/f" && mkdir "$tmp/f" && touch "$tmp/f/$old"
  [ -z "$taken" ] || touch "$tmp/f/$taken"
  out=$(cd "$tmp/f" && "$@" </dev/null 2>&1 || true)
  [ -e "$tmp/f/$old" ] || fail "$* renamed the file"
  out=${out//"$old"/OLD}
  [ -z "$new" ] || out=${out//"$new"/NEW}
  printf '%s\n' "$out"
}
row() { grep -F "| \`$1\` |" README.md || fail "README.md: no table row for $1"; }
quoted() { # row, what must be quoted in it
  [[ $1 == *"\`$2\`"* ]] || fail "README.md: the row does not quote $2: $1"
}
said() { # output, what it must hold, tool
  [[ $1 == *"$2"* ]] || fail "$3 does not say $2, but: $1"
}

new='Bleach_225 [DB].avi'
expression='s/^\[DB\]_Bleach_225_\[C63D149C\]\.avi$/Bleach_225 [DB].avi/'
r=$(row rename)
quoted "$r" 'rename(OLD, NEW)'
said "$(try "$new" '' rename -n "$expression" "$old")" 'rename(OLD, NEW)' 'rename -n'
quoted "$r" "'OLD' not renamed: 'NEW' already exists"
for n in '' -n; do
  # shellcheck disable=SC2086 # -n or nothing
  said "$(try "$new" "$new" rename $n "$expression" "$old")" "'OLD' not renamed: 'NEW' already exists" "rename $n"
done

pattern='\[DB\]_Bleach_225_\[C63D149C\].avi'
m=$(row mmv)
quoted "$m" 'OLD -> NEW'
said "$(try "$new" '' mmv -n "$pattern" "$new")" 'OLD -> NEW' 'mmv -n'
quoted "$m" 'delete old NEW?'
quoted "$m" 'Aborting, nothing done.'
for n in '' -n; do
  # shellcheck disable=SC2086
  out=$(try "$new" "$new" mmv $n "$pattern" "$new")
  said "$out" 'delete old NEW?' "mmv $n"
  said "$out" 'Aborting, nothing done.' "mmv $n"
done

detoxed='DB_Bleach_225_C63D149C_.avi'
d=$(row detox)
quoted "$d" "$detoxed"
quoted "$d" 'OLD -> NEW'
said "$(try "$detoxed" "$new" detox -n "$old")" 'OLD -> NEW' 'detox -n, beside the name tagnix would make'
quoted "$d" 'Cannot rename OLD to NEW: file already exists'
for n in '' -n; do
  # shellcheck disable=SC2086
  said "$(try "$detoxed" "$detoxed" detox $n "$old")" 'Cannot rename OLD to NEW: file already exists' "detox $n"
done
echo "rename, mmv and detox say what the README's table quotes of them"
