# shellcheck shell=bash
# Its variables are read by the scripts that source it.
# shellcheck disable=SC2034
# What the scripts of .ci/ and bench/ share, each in this one place: how a
# script fails, its scratch folder, the version and the corpus. Sourced,
# never run:
#
#   source "$(dirname "$0")/lib.sh"   (from bench/: "$(dirname "$0")/../.ci/lib.sh")

# The source tree.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# fail MESSAGE...: says it on stderr, after the script's name, and ends the
# script with status 1.
fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# The version, as project() of CMakeLists.txt gives it.
version=$(sed -n 's/^project(tagnix VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"

# setting NAME: the value of set(NAME "VALUE") on a line of its own in
# CMakeLists.txt (the home page, the contact, the release URL), or empty.
setting() { sed -n "s/^set($1 \"\\([^\"]*\\)\")\$/\\1/p" "$repo/CMakeLists.txt"; }

# The corpus of real release names, one a line: by default beside the source
# tree, as CMakeLists.txt also finds it; TAGNIX_CORPUS names another.
corpus=${TAGNIX_CORPUS:-$repo/../shared/corpus/names.txt}

# at_exit COMMAND: COMMAND (a string, run by eval) runs when the script
# ends, however it ends; the last one added runs first, so that what was
# started last is stopped first and the scratch folder goes last.
exit_commands=()
at_exit() { exit_commands=("$1" "${exit_commands[@]}"); }
run_exit_commands() {
  set +e
  local command
  for command in "${exit_commands[@]}"; do eval "$command"; done
}
trap run_exit_commands EXIT

# make_scratch [PARENT]: $scratch is a new folder under PARENT (default
# TMPDIR or /tmp), named after the script, removed when the script ends.
make_scratch() {
  local parent=${1:-${TMPDIR:-/tmp}} name=${0##*/}
  mkdir -p "$parent"
  scratch=$(mktemp -d "$parent/tagnix-${name%.sh}.XXXXXX")
  at_exit 'rm -rf "$scratch"'
}
