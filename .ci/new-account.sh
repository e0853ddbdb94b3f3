#!/usr/bin/env bash
# CI: the README's tarball install, as written, for an account made for it
# (useradd -m, as root), removed afterwards, also on failure. The section's
# code blocks are taken from README.md in order: the install, run by a login
# bash in the account's home beside the tarball; then in a new login shell
# tagnix answers and bash completes its option words. The PATH line for a
# system whose ~/.profile lacks ~/.local/bin is checked with a ~/.profile of
# that line alone. Then the zsh and fish blocks, and the same checks in login
# zsh and fish. Keys are typed on a pseudo-terminal (script), as
# tests/completion_test.sh does.
#
#   .ci/new-account.sh TARBALL
set -euo pipefail
cd "$(dirname "$0")/.."
tarball=$(realpath "$1")
source .ci/lib.sh
for program in useradd userdel su script zsh fish; do
  command -v "$program" >/dev/null || fail "needs $program"
done

make_scratch
user=tagnix-new-$$
cleanup() {
  # The account's own processes (a shell that did not exit) end before it goes.
  for _ in $(seq 50); do
    pgrep -u "$user" >/dev/null 2>&1 || break
    sleep 0.2
  done
  for pid in $(pgrep -u "$user" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  userdel -r -f "$user" 2>/dev/null || true
}
at_exit cleanup
useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
[ -d "$home" ] && [ ! -e "$home/.local" ] || fail "the new account's home $home is not new"

# The section's code blocks, one file each: block-1, block-2, ...
sed -n '/^### Any Linux, x86-64 or arm64: the static tarballs$/,/^### [^A]/p' README.md |
  awk -v dir="$scratch" '/^```$/ { if (on) { on = 0 } else { on = 1; n++ } ; next }
                     on { print > (dir "/block-" n) }'
blocks=("$scratch"/block-*)
[ "${#blocks[@]}" = 4 ] || fail "README.md: the tarball section has ${#blocks[@]} code blocks, not 4"
grep -qF "tar -xzf ${tarball##*/}" "$scratch/block-1" || fail "README.md's install does not unpack ${tarball##*/}"

as_user() { # commands
  su - "$user" -c "$1"
}
cp "$tarball" "$home/" && chown "$user:" "$home/${tarball##*/}"
as_user "$(cat "$scratch/block-1")" || fail "the README's install failed: $(cat "$scratch/block-1")"
as_user 'mkdir work && touch work/Mz.avi'

# In a login shell of the account, on a pseudo-terminal: tagnix's usage, then
# a stand-in prints the words that TAB completed, one <word> a line.
usage_line="TAGNIX.EXE - filename stripper VERSION:  $version"
check_shell() { # shell, the stand-in's definition
  local shell=$1 got
  got=$({
    sleep 3
    for keys in 'cd ~/work' 'tagnix </dev/null | head -n 1' "$2" 'tagnix Mz.avi v\t' 'tagnix Mz.avi mu\t v\t'; do
      printf '%b\n' "$keys"
      sleep 1
    done
    printf 'exit\n'
  } | TERM=dumb timeout 60 script -qfc "su - $user -s $(command -v "$shell")" /dev/null |
    tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | grep -a -e '^<.*>$' -e '^TAGNIX.EXE' || true)
  [ "$got" = "$usage_line"$'\n<Mz.avi>\n<verbose>\n<Mz.avi>\n<multiple>\n<verbose>' ] ||
    fail "a login $shell of the new account gave: $got"
  echo "a login $shell runs tagnix and completes its option words"
}
posix_stand_in="tagnix() { printf '<%s>\\\\n' \"\$@\"; }"
check_shell bash "$posix_stand_in"

# Where ~/.profile does not put ~/.local/bin on the PATH, the README's line does.
mv "$home/.profile" "$scratch/profile"
as_user 'command -v tagnix' && fail "tagnix is found without a ~/.profile"
as_user "$(cat "$scratch/block-2")"
as_user 'command -v tagnix' >/dev/null || fail "the README's PATH line does not put tagnix on the PATH"
mv "$scratch/profile" "$home/.profile"

as_user "$(cat "$scratch/block-3")" || fail "the README's zsh lines failed"
check_shell zsh "$posix_stand_in"
as_user "$(cat "$scratch/block-4")" || fail "the README's fish line failed"
check_shell fish "function tagnix; printf '<%s>\\\\n' \$argv; end"
