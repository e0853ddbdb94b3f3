#!/usr/bin/env bash
# folder.sh N [DIR]: a folder of N release names, renamed by tagnix and by
# perl rename in turn, a fresh folder for every run. Prints the median time
# per file of each, their ratio and the peak RSS of each.
#
#   N       number of files, e.g. 100000
#   DIR     where the folder is made (default: the build folder; /dev/shm for
#           tmpfs). It is deleted again at the end.
#
# Environment: TAGNIX (the binary; default build/release/tagnix), RUNS (runs
# of each, default 5), TAGNIX_ONLY=1 (skip perl rename, e.g. in CI).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
n=${1:?usage: folder.sh N [DIR]}
parent=${2:-$root/build}
tagnix=$(realpath "${TAGNIX:-$root/build/release/tagnix}")
runs=${RUNS:-5}
tagnix_only=${TAGNIX_ONLY:-0}

[ -x "$tagnix" ] || { echo "folder.sh: no binary at $tagnix (build the release preset first)" >&2; exit 1; }
[ "$tagnix_only" = 1 ] || command -v file-rename >/dev/null || { echo "folder.sh: file-rename is missing (apt-get install rename)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "folder.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
mkdir -p "$parent"
work=$(mktemp -d "$parent/tagnix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

width=5
[ ${#n} -gt 5 ] && width=${#n}

# perl rename gets its names on the command line; 100,000 of them need more
# than the default 2 MB for arguments, which is a quarter of the stack limit.
ulimit -s 65536

make_folder() {
  rm -rf "$work/f"
  mkdir "$work/f"
  (cd "$work/f" &&
    awk -v n="$n" -v f="[Grp] Title - %0${width}d [ABCD1234].mkv\n" 'BEGIN { for (i = 0; i < n; i++) printf f, i }' |
    xargs -d '\n' touch)
  # The creation's metadata must not be written back during the timed run.
  sync -f "$work/f"
}

now_ns() { date +%s%N; }

# time_run NAME COMMAND...: runs COMMAND in the folder, appends "ns rss_kB"
# to $work/NAME.
time_run() {
  local name=$1
  shift
  local t0 t1
  t0=$(now_ns)
  (cd "$work/f" && /usr/bin/time -v -o "$work/time.txt" "$@")
  t1=$(now_ns)
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  echo "$((t1 - t0)) $rss" >>"$work/$name"
}

check_count() {
  local what=$1 glob=$2
  local got
  got=$(cd "$work/f" && find . -maxdepth 1 -name "$glob" | wc -l)
  [ "$got" -eq "$n" ] || { echo "folder.sh: $what renamed $got of $n files" >&2; exit 1; }
}

run_tagnix() {
  make_folder
  time_run tagnix bash -c 'yes y | "$0" "*.mkv" >/dev/null' "$tagnix"
  check_count tagnix 'Title - * \[Grp\].mkv'
}

run_perl() {
  make_folder
  # The glob is expanded by the shell before the clock starts; perl's own
  # time is what is measured.
  (cd "$work/f" && shopt -s nullglob && files=(*.mkv) &&
    t0=$(now_ns) &&
    /usr/bin/time -v -o "$work/time.txt" file-rename 's/ \[[0-9A-F]{8}\]//' "${files[@]}" &&
    t1=$(now_ns) &&
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt") &&
    echo "$((t1 - t0)) $rss" >>"$work/perl")
  check_count 'perl rename' '\[Grp\] Title - [0-9]*[0-9].mkv'
}

for ((i = 0; i < runs; i++)); do
  run_tagnix
  [ "$tagnix_only" = 1 ] || run_perl
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
us_per_file() { awk -v ns="$1" -v n="$n" 'BEGIN { printf "%.2f", ns / 1000 / n }'; }

fs=$(stat -f -c %T "$work")
t_ns=$(cut -d' ' -f1 "$work/tagnix" | median)
t_rss=$(cut -d' ' -f2 "$work/tagnix" | median)
echo "files: $n  file system: $fs  runs: $runs (medians)"
printf '%-12s %10s us/file  peak RSS %6s kB\n' tagnix "$(us_per_file "$t_ns")" "$t_rss"
if [ "$tagnix_only" != 1 ]; then
  p_ns=$(cut -d' ' -f1 "$work/perl" | median)
  p_rss=$(cut -d' ' -f2 "$work/perl" | median)
  printf '%-12s %10s us/file  peak RSS %6s kB\n' 'perl rename' "$(us_per_file "$p_ns")" "$p_rss"
  awk -v a="$t_ns" -v b="$p_ns" 'BEGIN { printf "ratio tagnix / perl rename: %.2f\n", a / b }'
fi
