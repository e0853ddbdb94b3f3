#!/usr/bin/env bash
# pair.sh N BEFORE AFTER [DIR]: `yes y | tagnix "*.mkv"` over a fresh folder of
# N release names, by two tagnix binaries in turn, RUNS (5) runs each. Prints
# the median time per file of each and their ratio: a change measured side by
# side.
#
#   DIR   where the scratch folder is made (default: build/ of this tree;
#         /dev/shm for tmpfs). It is deleted at the end.
set -euo pipefail
n=${1:?usage: pair.sh N BEFORE AFTER [DIR]}
before=$(realpath "${2:?usage: pair.sh N BEFORE AFTER [DIR]}")
after=$(realpath "${3:?usage: pair.sh N BEFORE AFTER [DIR]}")
TAGNIX=$before source "$(dirname "$0")/common.sh"
make_work "${4:-$root/build}"

for ((i = 0; i < runs; i++)); do
  tagnix=$before time_tagnix "$n" before
  tagnix=$after time_tagnix "$n" after
done

per_file() { awk -v ns="$1" -v n="$n" 'BEGIN { printf "%.2f", ns / 1000 / n }'; }
b=$(median before 1) a=$(median after 1)
echo "$(date -u +%F) files: $n  file system: $(df --output=fstype "$work" | tail -1)  runs: $runs each, alternating (medians)"
printf '%-8s %8s us/file  %s\n' before "$(per_file "$b")" "$before"
printf '%-8s %8s us/file  %s\n' after "$(per_file "$a")" "$after"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio after / before: %.3f\n", a / b }'
