#!/usr/bin/env bash
# Drives the bash completion of tagnix and tagnix-undo through a real
# interactive bash on a pseudo-terminal: keys with TAB are typed, and
# stand-ins print the words they got, one <word> a line. Skips (77) without
# bash-completion.
#
#   tests/completion_test.sh COMPLETION_FILE UNDO_COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")
undo_completion=$(realpath "$2")
helpers=/usr/share/bash-completion/bash_completion
[ -f "$helpers" ] || { echo "no $helpers (Debian: bash-completion)"; exit 77; }
command -v script >/dev/null || { echo "no script (Debian: bsdutils)"; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/work" "$dir/work/Sub folder"
touch "$dir/work/[DB]_Bleach_225_[C63D149C].avi" "$dir/work/My Show [01].mkv" "$dir/work/Mz.avi" \
  "$dir/work/run 1.log" "$dir/work/notes.txt"
cat >"$dir/rc" <<RC
source $helpers
source '$completion'
source '$undo_completion'
tagnix() { printf '<%s>\n' "\$@"; }
tagnix-undo() { printf '<%s>\n' "\$@"; }
RC

# Each line is typed at the prompt; \t is a TAB.
keys=(
  'tagnix [D\t'              # brackets
  'tagnix My\t'              # blanks
  'tagnix "My\t'             # inside an opened quote
  'tagnix Su\t'              # a folder is not offered
  'tagnix "*.m\t"'           # a pattern stays as typed
  'tagnix Mz.avi v\t'        # word 2
  'tagnix Mz.avi mu\t v\t'   # word 3 after multiple
  'tagnix Mz.avi verbose \t' # word 3 offers only the other one
  'tagnix Mz.avi v m x\t'    # no word 4
  'tagnix-undo r\t'          # a log
  'tagnix-undo n\t'          # not a log
)
expected='<[DB]_Bleach_225_[C63D149C].avi>
<My Show [01].mkv>
<My Show [01].mkv>
<Su>
<*.m>
<Mz.avi>
<verbose>
<Mz.avi>
<multiple>
<verbose>
<Mz.avi>
<verbose>
<multiple>
<Mz.avi>
<v>
<m>
<x>
<run 1.log>
<n>'

got=$(cd "$dir/work" && { printf 'source %q\n' "$dir/rc"; printf '%b\n' "${keys[@]}"; printf 'exit\n'; } |
  TERM=dumb INPUTRC=/dev/null timeout 60 script -qfc "bash --norc --noprofile -i" /dev/null |
  tr -d '\r' | grep '^<' || true)
if [ "$got" != "$expected" ]; then
  echo "the completion gave other words than expected:"
  diff <(echo "$expected") <(echo "$got") || true
  exit 1
fi
echo "completion: all ${#keys[@]} lines as expected"
