#!/usr/bin/env bash
# Drives the zsh or fish completion of tagnix and tagnix-undo through a real
# interactive shell on a pseudo-terminal, as completion_test.sh does for bash:
# keys with TAB are typed, and stand-ins print the words they got, one <word>
# a line. Skips (77) without the shell.
#
#   tests/completion_shells_test.sh zsh|fish COMPLETION_FOLDER
set -euo pipefail
shell=$1
completions=$(realpath "$2")
command -v "$shell" >/dev/null || { echo "no $shell (Debian: $shell)"; exit 77; }
command -v script >/dev/null || { echo "no script (Debian: bsdutils)"; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/home"
source "$(dirname "$0")/completion_cases.sh"
make_completion_folder "$dir/work"

case $shell in
  zsh)
    cat >"$dir/home/.zshrc" <<RC
fpath=('$completions' \$fpath)
autoload -U compinit && compinit -u -d '$dir/home/zcompdump'
PS1='%# '
unsetopt beep
tagnix() { printf '<%s>\n' "\$@"; }
tagnix-undo() { printf '<%s>\n' "\$@"; }
RC
    run=(env ZDOTDIR="$dir/home" zsh -i)
    ;;
  fish)
    mkdir -p "$dir/home/.config/fish/completions"
    # fish's first interactive start otherwise leaves a python behind that
    # writes completions from the manual pages into this folder, and races the
    # cleanup: fish skips that work when the folder exists.
    mkdir -p "$dir/home/.local/share/fish/generated_completions"
    cp "$completions"/*.fish "$dir/home/.config/fish/completions/"
    cat >"$dir/home/.config/fish/config.fish" <<'RC'
function fish_prompt; echo '> '; end
function fish_greeting; end
function tagnix; printf '<%s>\n' $argv; end
function tagnix-undo; printf '<%s>\n' $argv; end
RC
    run=(env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" fish -i)
    ;;
  *)
    echo "no test for $shell"
    exit 2
    ;;
esac

# Each line is typed at the prompt; \t is a TAB. zsh takes a word that begins
# with an unquoted [ for a subscript before any completion of tagnix is asked:
# there the bracket is typed with its backslash.
bracket='tagnix [D\t'
[ "$shell" = fish ] || bracket='tagnix \\[D\t'
completion_cases "$bracket"
# fish hands the completion the word with its backslashes as typed.
if [ "$shell" = fish ]; then
  keys+=('tagnix My\\ Show\\ \\[0\t' 'tagnix \\[D\t' 'tagnix-undo run\\ \t')
  expected+=$'\n<My Show [01].mkv>\n<[DB]_Bleach_225_[C63D149C].avi>\n<run 1.log>'
fi

# A pause after each line: the shell reads a line's TABs before the next
# line arrives.
got=$(cd "$dir/work" && { sleep 2; for k in "${keys[@]}"; do printf '%b\n' "$k"; sleep 0.5; done; printf 'exit\n'; } |
  TERM=dumb timeout 90 script -qfc "${run[*]}" /dev/null |
  tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | grep -a '^<.*>$' || true)
if [ "$got" != "$expected" ]; then
  echo "the $shell completion gave other words than expected:"
  diff <(echo "$expected") <(echo "$got") || true
  exit 1
fi
echo "$shell completion: all ${#keys[@]} lines as expected"
