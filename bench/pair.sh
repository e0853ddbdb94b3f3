#!/usr/bin/env bash
# pair.sh N BEFORE AFTER [DIR]: two tagnix binaries side by side. Each round
# takes two fresh folders of N release names from a pool made before its
# timing and times `yes y | tagnix "*.mkv"` by each binary, then the
# tagnix-undo beside each taking back that binary's own run, the order of the
# two turning every round. Every used folder is checked afterwards (renamed
# and taken back), and the two runs' outputs are checked to be the same byte
# for byte. Prints the medians per file and the ratios after / before taken
# pair by pair with their spread (min-max), RUNS (5) rounds.
#
#   DIR   where the scratch folder is made (default: build/ of this tree;
#         /dev/shm for tmpfs). It is deleted at the end.
set -euo pipefail
usage='usage: pair.sh N BEFORE AFTER [DIR]'
n=${1:?$usage}
before=$(realpath "${2:?$usage}")
after=$(realpath "${3:?$usage}")
TAGNIX=$before source "$(dirname "$0")/common.sh"
for b in "$before" "$after"; do [ -x "$(dirname "$b")/tagnix-undo" ] || fail "no tagnix-undo beside $b"; done
make_work "${4:-$root/build}"

original='\[Grp\] Title - * \[ABCD1234\].mkv'

# run WHO BINARY DIR: the binary's run in DIR, then its undo.
run() {
  timed "$1" "$3" yes "$work/out/$1" "$2" "*.mkv"
  timed "$1-undo" "$3" yes "$work/out/$1-undo" "$(dirname "$2")/tagnix-undo" "$work/out/$1"
}

for ((i = 0; i < runs; i++)); do
  new_folder "$n" && b=$folder
  new_folder "$n" && a=$folder
  pool_synced
  if ((i % 2 == 0)); then
    run before "$before" "$b" && run after "$after" "$a"
  else
    run after "$after" "$a" && run before "$before" "$b"
  fi
  folder_holds "$b" "$n" "$original" before
  folder_holds "$a" "$n" "$original" after
  same_output "$work/out/before" "$work/out/after" 'tagnix'
  same_output "$work/out/before-undo" "$work/out/after-undo" 'tagnix-undo'
  pool_emptied
done

echo "$(date -u '+%F %H:%M') UTC  files: $n  file system: $(df --output=fstype "$work" | tail -1)  rounds: $runs"
printf '%-8s %8s us/file, its undo %8s  %s\n' before "$(us_per_file before "$n")" "$(us_per_file before-undo "$n")" "$before"
printf '%-8s %8s us/file, its undo %8s  %s\n' after "$(us_per_file after "$n")" "$(us_per_file after-undo "$n")" "$after"
echo "tagnix after / before:      $(ratios after before)"
echo "tagnix-undo after / before: $(ratios after-undo before-undo)"
