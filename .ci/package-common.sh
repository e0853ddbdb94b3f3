# shellcheck shell=bash
# What the package checks share: .ci/lib.sh, the first lines the programs
# print, a rename and its undo run in a fresh folder, and the files an install
# holds. Sourced by .ci/package-*.sh from the top of the tree, never run.

source .ci/lib.sh

# Its variables are read by the scripts that source it.
# shellcheck disable=SC2034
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

# The files that `cmake --install` puts under its prefix, sorted, each as ./PATH.
install_expected() {
  cat <<'FILES'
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
FILES
}
