#!/usr/bin/env bash
# netfs.sh [N [SETUP...]]: `yes y | tagnix "*.mkv"` against perl rename on N
# release names (300 unless told) on each setup of .ci/netfs.sh (a Samba
# share through smbnetfs, rclone mounts, mergerfs, bindfs; all unless told),
# the programs alternating, then the system calls each makes per file
# (`strace -c -f`). TAGNIX: the binary (the bench build's by default);
# TAGNIX_BEFORE: another binary measured beside it; RUNS: rounds (5). Run as
# root. Nothing fails on a time.
#
#   bench/netfs.sh --each FOLDER SETUP [FOLDER2]: the measurement in one
#   folder, as .ci/netfs.sh calls it.
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")

if [ "${1:-}" != --each ]; then
  n=${1:-300}
  [ $# -gt 0 ] && shift
  tagnix=$(realpath "${TAGNIX:-$root/build/bench/tagnix}")
  [ -x "$tagnix" ] || { echo "no binary at $tagnix (build the bench preset first)" >&2; exit 1; }
  before=
  [ -n "${TAGNIX_BEFORE:-}" ] && before=$(realpath "$TAGNIX_BEFORE")
  command -v file-rename >/dev/null || { echo "perl rename is missing (apt-get install rename)" >&2; exit 1; }
  command -v strace >/dev/null || { echo "strace is missing" >&2; exit 1; }
  echo "$(date -u '+%F %H:%M') UTC, $n files, ${RUNS:-5} rounds; medians in µs per file"
  BENCH_N=$n BENCH_TAGNIX=$tagnix BENCH_BEFORE=$before NETFS_EACH="bash $bench_dir/netfs.sh --each" \
    exec bash "$root/.ci/netfs.sh" "$@"
fi

d=$2 setup=$3
n=$BENCH_N runs=${RUNS:-5}
source "$root/.ci/lib.sh"
make_scratch
work=$scratch

# fresh: $d/f holds N names like the corpus and nothing else.
fresh() {
  rm -rf "$d/f"
  mkdir "$d/f"
  (cd "$d/f" &&
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "[Grp] Title - %05d [ABCD1234].mkv\n", i }' | xargs -d '\n' touch)
}

# renamed PATTERN: every file has the name PATTERN gives.
renamed() {
  local got
  got=$(find "$d/f" -maxdepth 1 -name "$1" | wc -l)
  # A program that renames not every file there has no figure.
  [ "$got" -eq "$n" ] || { echo "$got of $n" >"$work/failed.$2"; return 1; }
}

# run WHO: one timed run in a fresh folder, its nanoseconds appended to
# $work/WHO. A run under strace (STRACE=FILE) writes its counts there.
run() {
  local who=$1 t0 t1 trace=()
  [ -n "${STRACE:-}" ] && trace=(strace -c -f -o "$STRACE")
  fresh
  case $who in
  perl)
    (cd "$d/f" && files=(*.mkv) && t0=$(date +%s%N) &&
      "${trace[@]}" file-rename 's/ \[[0-9A-F]{8}\]//' "${files[@]}" &&
      echo "$(($(date +%s%N) - t0))" >>"$work/$who")
    renamed '\[Grp\] Title - [0-9]*[0-9].mkv' "$who"
    ;;
  *)
    local bin=$BENCH_TAGNIX
    [ "$who" = before ] && bin=$BENCH_BEFORE
    t0=$(date +%s%N)
    (cd "$d/f" && { yes y || true; } | "${trace[@]}" "$bin" "*.mkv" >/dev/null 2>&1)
    t1=$(date +%s%N)
    echo "$((t1 - t0))" >>"$work/$who"
    renamed 'Title - * \[Grp\].mkv' "$who"
    ;;
  esac
}

median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] / 1000 / '"$n"' }'; }

who=(after perl)
[ -n "$BENCH_BEFORE" ] && who=(before after perl)
for _ in $(seq "$runs"); do
  for w in "${who[@]}"; do [ -e "$work/failed.$w" ] || run "$w" || true; done
done
figure() { if [ -e "$work/failed.$1" ]; then echo "renamed $(cat "$work/failed.$1")"; else median "$1"; fi; }
line="$setup:"
for w in "${who[@]}"; do line+=" $w $(figure "$w")"; done
for w in "${who[@]}"; do
  [ "$w" = perl ] || [ -e "$work/failed.$w" ] || [ -e "$work/failed.perl" ] ||
    line+=", $w / perl $(awk -v a="$(median "$w")" -v b="$(median perl)" 'BEGIN { printf "%.2f", a / b }')"
done
echo "$line"

# The calls per file, and the calls that make most of them.
line="$setup, calls per file:"
for w in "${who[@]}"; do
  STRACE=$work/strace.$w run "$w" >/dev/null || true
  # The fourth column is the number of calls, on the total's line too.
  line+=" $w $(awk -v n="$n" '$NF == "total" { printf "%.2f", $4 / n }' "$work/strace.$w")"
  line+=" ($(awk 'NR > 2 && $1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, $NF }' "$work/strace.$w" |
    sort -rn | head -4 | awk -v n="$n" '{ printf "%s%s %.2f", (NR > 1 ? ", " : ""), $2, $1 / n }'))"
done
echo "$line"
rm -rf "$d/f"
