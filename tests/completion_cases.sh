# shellcheck shell=bash
# What the completion tests type and the words it must give, the same for
# every shell: sourced by completion_test.sh (bash) and
# completion_shells_test.sh (zsh, fish), which read keys and expected.
# shellcheck disable=SC2034

# The folder the keys are typed in.
make_completion_folder() {
  mkdir "$1" "$1/Sub folder"
  touch "$1/[DB]_Bleach_225_[C63D149C].avi" "$1/My Show [01].mkv" "$1/Mz.avi" "$1/run 1.log" "$1/notes.txt"
}

# Sets `keys`, each line typed at the prompt (\t is a TAB), and `expected`,
# the words they give. BRACKET is how the first line, a name that begins with
# [, is typed in the shell.
completion_cases() {
  local bracket=$1
  keys=(
    "$bracket"                 # brackets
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
}
