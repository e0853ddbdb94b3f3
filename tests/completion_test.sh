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
source "$(dirname "$0")/completion_cases.sh"
make_completion_folder "$dir/work"
cat >"$dir/rc" <<RC
source $helpers
source '$completion'
source '$undo_completion'
tagnix() { printf '<%s>\n' "\$@"; }
tagnix-undo() { printf '<%s>\n' "\$@"; }
RC

bracket='tagnix [D\t'
completion_cases "$bracket"

got=$(cd "$dir/work" && { printf 'source %q\n' "$dir/rc"; printf '%b\n' "${keys[@]}"; printf 'exit\n'; } |
  TERM=dumb INPUTRC=/dev/null timeout 60 script -qfc "bash --norc --noprofile -i" /dev/null |
  tr -d '\r' | grep '^<' || true)
if [ "$got" != "$expected" ]; then
  echo "the completion gave other words than expected:"
  diff <(echo "$expected") <(echo "$got") || true
  exit 1
fi
echo "completion: all ${#keys[@]} lines as expected"
