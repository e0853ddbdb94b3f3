#!/usr/bin/env bash
# folder.sh N [DIR]: a folder of N release names renamed by tagnix
# (`yes y | tagnix "*.mkv"`), by perl rename and by the floor (bench/floor:
# one fstatat and one exclusive rename per file) in turn, a fresh folder for
# every run, RUNS (5) runs each. Prints the median time per file of each,
# the ratios, and the peak RSS of each.
#
#   DIR   where the scratch folder is made (default: build/ of this tree;
#         /dev/shm for tmpfs). It is deleted at the end.
#   TAGNIX=path  the binary (default build/bench/tagnix)
set -euo pipefail
n=${1:?usage: folder.sh N [DIR]}
source "$(dirname "$0")/common.sh"
command -v file-rename >/dev/null || { echo "file-rename is missing (apt-get install rename)" >&2; exit 1; }
[ -x "$floor" ] || { echo "no $floor (configure with -DTAGNIX_BENCH=ON)" >&2; exit 1; }
make_work "${2:-$root/build}"

# perl rename gets its names as arguments; 100,000 of them need more than the
# default 2 MB for arguments, which is a quarter of the stack limit.
ulimit -s 65536

for ((i = 0; i < runs; i++)); do
  time_tagnix "$n" tagnix
  time_perl "$n" perl
  time_floor "$n" floor
done

per_file() { awk -v ns="$1" -v n="$n" 'BEGIN { printf "%.2f", ns / 1000 / n }'; }
t=$(median tagnix 1) p=$(median perl 1) f=$(median floor 1)
echo "$(date -u +%F) files: $n  file system: $(df --output=fstype "$work" | tail -1)  runs: $runs each, alternating (medians)"
printf '%-12s %8s us/file  peak RSS %6s kB\n' tagnix "$(per_file "$t")" "$(median tagnix 2)"
printf '%-12s %8s us/file  peak RSS %6s kB\n' 'perl rename' "$(per_file "$p")" "$(median perl 2)"
printf '%-12s %8s us/file  peak RSS %6s kB\n' floor "$(per_file "$f")" "$(median floor 2)"
awk -v a="$t" -v b="$p" -v c="$f" 'BEGIN { printf "ratio tagnix / floor: %.2f   tagnix / perl rename: %.2f   floor / perl rename: %.2f\n", a / c, a / b, c / b }'
