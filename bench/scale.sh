#!/usr/bin/env bash
# scale.sh N1 N2 [DIR]: tagnix on folders of N1 and of N2 files in turn,
# RUNS (5) runs each. Prints the ratio of the median times, T(N2) / T(N1),
# and of the median peak RSS. DIR and TAGNIX as for folder.sh.
set -euo pipefail
n1=${1:?usage: scale.sh N1 N2 [DIR]}
n2=${2:?usage: scale.sh N1 N2 [DIR]}
source "$(dirname "$0")/common.sh"
make_work "${3:-$root/build}"

for ((i = 0; i < runs; i++)); do
  time_tagnix "$n1" small
  time_tagnix "$n2" large
done

echo "$(date -u +%F) tagnix on $n1 and $n2 files  file system: $(df --output=fstype "$work" | tail -1)  runs: $runs each, alternating (medians)"
for log in small large; do
  n=$n1
  [ $log = large ] && n=$n2
  awk -v ns="$(median $log 1)" -v n="$n" -v rss="$(median $log 2)" \
    'BEGIN { printf "%8d files: %9.1f ms  %6.2f us/file  peak RSS %6d kB\n", n, ns / 1e6, ns / 1000 / n, rss }'
done
awk -v a="$(median large 1)" -v b="$(median small 1)" -v ra="$(median large 2)" -v rb="$(median small 2)" \
  -v n1="$n1" -v n2="$n2" 'BEGIN { printf "T(%d) / T(%d) = %.2f   peak RSS(%d) / peak RSS(%d) = %.2f\n", n2, n1, a / b, n2, n1, ra / rb }'
