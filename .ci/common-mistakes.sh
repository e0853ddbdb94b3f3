#!/usr/bin/env bash
# CI: runs every command of the README's common-mistakes box as written, each
# in a folder of its own with the files it is about, and checks what the box
# says of it: the POSIX ones in bash with the installed programs (those with
# `!` in an interactive bash, where history expansion is on), the ones for
# cmd.exe in Wine's cmd with the .zip's programs.
#
#   .ci/common-mistakes.sh PREFIX ZIP_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath "$1")
zip_folder=$(realpath "$2")

source .ci/lib.sh
make_scratch

box=$(sed -n '/^> \*\*Common mistakes\*\*$/,/^$/p' README.md)
[ -n "$box" ] || fail "README.md has no common-mistakes box"
not_found=$(grep -o '`Could not locate[^`]*`' <<<"$box" | tr -d '`')
one='[Grp] Show - 01 [ABCD1234].mkv' one_new='Show - 01 [Grp].mkv'
two='[Grp] Show - 02 [1234ABCD].mkv' two_new='Show - 02 [Grp].mkv'

folders=0
folder() { # files...: a new folder that holds them, made the current one
  folders=$((folders + 1))
  mkdir "$scratch/$folders"
  cd "$scratch/$folders"
  touch -- "$@"
}
posix() { PATH="$prefix/bin:$PATH" bash -c "$1" <<<"$2" 2>&1; }
# As typed at an interactive prompt, after one other command for ! to find.
interactive() { printf '%s\n' 'true previous' "$1 </dev/null" | PATH="$prefix/bin:$PATH" PS1='' bash --norc -i 2>&1; }
# As typed in cmd.exe, the .zip's programs in the folder; an empty answer.
cmd() {
  cp "$zip_folder"/*.exe .
  printf '%s\r\n\r\nexit\r\n' "$1" | env -u WINEPATH WINEDEBUG=-all timeout 120 wine cmd 2>&1 | tr -d '\r'
}

commands=0
while read -r command; do
  commands=$((commands + 1))
  case $command in
    'tagnix *.mkv') # the shell's expansion: the first file alone is reviewed
      folder "$one" "$two"
      out=$(posix "$command" "")
      [[ $out == *"$one -> "* && $out != *"$two ->"* ]] || fail "$command gives: $out" ;;
    "tagnix '*.mkv'" | 'tagnix "*.mkv"' | "tagnix '*[Grp]*'")
      folder "$one" "$two"
      out=$(posix "$command" "")
      [[ $out == *"$one -> $one_new"*"$two -> $two_new"* ]] || fail "$command gives: $out"
      # the preview ends on its last question, where the prompt lands
      [[ $out == *"rename (y, default = n):  " ]] || fail "$command does not end on its question"
      if [[ $command == *'"'* ]]; then
        out=$(cmd "$command")
        [[ $out == *"$one -> $one_new"*"$two -> $two_new"* ]] || fail "$command in cmd gives: $out"
      fi ;;
    "tagnix '[DB]_Bleach_225_[C63D149C].avi'")
      folder '[DB]_Bleach_225_[C63D149C].avi'
      out=$(posix "$command" "")
      [[ $out == *"-> Bleach_225 [DB].avi"* ]] || fail "$command gives: $out" ;;
    'tagnix "Show!! [x264].mkv"') # the previous command in place of !!
      folder 'Show!! [x264].mkv'
      out=$(interactive "$command")
      [[ $out == *'dir /b "Showtrue previous [x264].mkv"'* ]] || fail "$command gives: $out" ;;
    "tagnix 'Show!! [x264].mkv'")
      folder 'Show!! [x264].mkv'
      out=$(interactive "$command")
      [[ $out == *'Show!! [x264].mkv -> Show!!.mkv'* ]] || fail "$command gives: $out" ;;
    "tagnix 'Don'\\''t [x264].mkv'")
      folder "Don't [x264].mkv"
      out=$(posix "$command" "")
      [[ $out == *"Don't [x264].mkv -> Don't.mkv"* ]] || fail "$command gives: $out" ;;
    'tagnix "*%OS%*"') # cmd puts the variable's value in
      folder 'Windows_NT [x264].mkv'
      out=$(cmd "$command")
      [[ $out == *'Windows_NT [x264].mkv -> Windows_NT.mkv'* ]] || fail "$command in cmd gives: $out" ;;
    "tagnix '*Show Name*'") # two patterns: *Show and Name*
      folder '[Grp] Show Name - 01 [ABCD1234].mkv' 'Other Show' 'Name [x264].mkv'
      out=$(posix "$command" "")
      [[ $out == *'Other Show -> Other Show'*'Name [x264].mkv -> Name.mkv'* && $out != *'Show Name - 01 [Grp]'* ]] ||
        fail "$command gives: $out" ;;
    "tagnix '*Show?Name*'")
      folder '[Grp] Show Name - 01 [ABCD1234].mkv' 'Other Show'
      out=$(posix "$command" "")
      [[ $out == *'-> Show Name - 01 [Grp].mkv'* && $out != *'Other Show'* ]] || fail "$command gives: $out" ;;
    "tagnix '[Grp]*'")
      folder "$one"
      out=$(posix "$command" "")
      [ -n "$not_found" ] && [[ $out == *"$not_found"* ]] || fail "$command gives: $out" ;;
    'rm -f tagnix.tmp tagnix2.tmp' | 'del tagnix.tmp tagnix2.tmp')
      folder "$one"
      posix "tagnix '*.mkv'" "" >/dev/null
      [ -f tagnix.tmp ] && [ -f tagnix2.tmp ] || fail "no listing files to remove: $(ls)"
      if [ "${command%% *}" = rm ]; then posix "$command" "" >/dev/null; else cmd "$command" >/dev/null; fi
      [ ! -e tagnix.tmp ] && [ ! -e tagnix2.tmp ] || fail "$command left them: $(ls)" ;;
    *) fail "no check for the command $command" ;;
  esac
done < <(grep -o '`[^`]*`' <<<"$box" | tr -d '`' | grep -E '^(tagnix|rm|del) ')
[ "$commands" -ge 15 ] || fail "ran $commands commands, not 15"

# Only a lower-case y renames; a second run takes the moved group for a checksum.
folder "$one"
posix "tagnix '$one'" $'Y\n' >/dev/null
[ -f "$one" ] || fail "the answer Y renamed"
grep -qF '`Bleach_225 [DB].avi` becomes `Bleach_225.avi`' <<<"$box" || fail "no second-run example"
folder 'Bleach_225 [DB].avi'
[[ $(posix "tagnix 'Bleach_225 [DB].avi'" "") == *'Bleach_225 [DB].avi -> Bleach_225.avi'* ]] ||
  fail "a second run does not take [DB] for a checksum"
echo "the $commands commands of the common-mistakes box do as it says"
