#!/usr/bin/env bash
# floors.sh N [DIR]: tagnix against the floor with output, round by round,
# and tagnix-undo against tagnix's own run. Each round takes fresh folders of
# N release names from a pool made before its timing and times, in an order
# that turns about every round:
#   - `yes y | tagnix "*.mkv"`, then `yes y | tagnix-undo LOG` taking back
#     the log of that very run in the same folder;
#   - the floor with output (bench/floor --output): one fstatat, one write of
#     the proposal, prompt and ren line, one exclusive rename per file, in the
#     folder's order;
#   - the same with the names sorted (bench/floor --output --sorted), as
#     tagnix renames them.
# Every output goes to a file of the scratch folder. After each round every
# used folder is checked (the floors' renamed, tagnix's back as it was) and
# the sorted floor's output is checked to be tagnix's byte for byte. Prints
# the medians per file, the peak RSS, and the ratios taken pair by pair
# with their spread (min-max), RUNS (5) rounds.
#
#   DIR   where the scratch folder is made (default: build/ of this tree;
#         /dev/shm for tmpfs). It is deleted at the end.
#   TAGNIX=path  the binary (default build/bench/tagnix); tagnix-undo and
#         bench/floor are taken from beside it.
set -euo pipefail
n=${1:?usage: floors.sh N [DIR]}
source "$(dirname "$0")/common.sh"
undo=$(dirname "$tagnix")/tagnix-undo
[ -x "$floor" ] || fail "no $floor (configure with -DTAGNIX_BENCH=ON)"
[ -x "$undo" ] || fail "no $undo"
make_work "${2:-$root/build}"

renamed='Title - * \[Grp\].mkv' original='\[Grp\] Title - * \[ABCD1234\].mkv'

# The answers are read from a file made before the timing, unless ANSWERS=yes:
# a `yes y` piped in is a process more for tagnix's run alone.
answers=$work/answers
if [ "${ANSWERS:-file}" = yes ]; then answers=yes; else { yes y || true; } | head -n "$n" >"$answers"; fi
run_tagnix() {
  timed tagnix "$t" "$answers" "$work/out/tagnix" "$tagnix" "*.mkv"
  timed undo "$t" "$answers" "$work/out/undo" "$undo" "$work/out/tagnix"
}
run_floor() { timed floor "$f" no "$work/out/floor" "$floor" --output; }
run_sorted() { timed sorted "$s" no "$work/out/sorted" "$floor" --output --sorted; }

for ((i = 0; i < runs; i++)); do
  new_folder "$n" && t=$folder
  new_folder "$n" && f=$folder
  new_folder "$n" && s=$folder
  pool_synced
  if ((i % 2 == 0)); then
    run_tagnix && run_floor && run_sorted
  else
    run_sorted && run_floor && run_tagnix
  fi
  folder_holds "$t" "$n" "$original" 'tagnix and tagnix-undo'
  folder_holds "$f" "$n" "$renamed" 'the floor'
  folder_holds "$s" "$n" "$renamed" 'the sorted floor'
  same_output "$work/out/tagnix" "$work/out/sorted" 'tagnix against the sorted floor'
  pool_emptied
done

echo "$(date -u '+%F %H:%M') UTC  files: $n  file system: $(df --output=fstype "$work" | tail -1)  rounds: $runs"
for log in tagnix undo floor sorted; do
  printf '%-7s %8s us/file  peak RSS %6s kB\n' "$log" "$(us_per_file $log "$n")" "$(median $log 2)"
done
echo "tagnix / floor with output:        $(ratios tagnix floor)"
echo "tagnix / sorted floor with output: $(ratios tagnix sorted)"
echo "tagnix-undo / tagnix:              $(ratios undo tagnix)"
