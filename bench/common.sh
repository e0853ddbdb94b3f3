# shellcheck shell=bash
# Shared by the benchmark scripts: the binary, the scratch folder, and how a
# run is made and timed. Sourced, never run.

source "$(dirname "${BASH_SOURCE[0]}")/../.ci/lib.sh"
root=$repo
tagnix=$(realpath "${TAGNIX:-$root/build/bench/tagnix}")
floor=$(dirname "$tagnix")/bench/floor
# shellcheck disable=SC2034 # read by the scripts that source this file
runs=${RUNS:-5}

[ -x "$tagnix" ] || { echo "no binary at $tagnix (build the bench preset first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

# make_work PARENT: $work is the scratch folder, made under PARENT.
make_work() {
  make_scratch "$1"
  work=$scratch
  # tagnix's journal of its runs goes with the scratch folder, on its file
  # system, unless the caller chose a place.
  export XDG_STATE_HOME=${XDG_STATE_HOME:-$work/state}
}

# make_folder N: $work/f holds N names like the corpus and nothing else.
make_folder() {
  local n=$1 width=5
  [ ${#n} -gt 5 ] && width=${#n}
  rm -rf "$work/f"
  mkdir "$work/f"
  (cd "$work/f" &&
    awk -v n="$n" -v f="[Grp] Title - %0${width}d [ABCD1234].mkv\n" 'BEGIN { for (i = 0; i < n; i++) printf f, i }' |
    xargs -d '\n' touch)
  # The creation's metadata must not be written back during the timed run.
  sync -f "$work/f"
}

now_ns() { date +%s%N; }

max_rss() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"; }

# time_tagnix N LOG: `yes y | tagnix "*.mkv"` in a fresh folder of N files;
# appends "nanoseconds peak_rss_kB" to $work/LOG.
time_tagnix() {
  make_folder "$1"
  local t0 t1
  t0=$(now_ns)
  (cd "$work/f" && { yes y || true; } | /usr/bin/time -v -o "$work/time.txt" "$tagnix" "*.mkv" >/dev/null)
  t1=$(now_ns)
  echo "$((t1 - t0)) $(max_rss)" >>"$work/$2"
  check_count "$1" tagnix 'Title - * \[Grp\].mkv'
}

# time_perl N LOG: the same folder renamed by perl rename. The shell expands
# the names before the clock starts: perl's own time is what is measured.
time_perl() {
  make_folder "$1"
  (cd "$work/f" && files=(*.mkv) &&
    t0=$(now_ns) &&
    /usr/bin/time -v -o "$work/time.txt" file-rename 's/ \[[0-9A-F]{8}\]//' "${files[@]}" &&
    t1=$(now_ns) &&
    echo "$((t1 - t0)) $(max_rss)" >>"$work/$2")
  check_count "$1" 'perl rename' '\[Grp\] Title - [0-9]*[0-9].mkv'
}

# time_floor N LOG: the same folder renamed by bench/floor (one fstatat and
# one exclusive rename per file), the floor of what any such run costs.
time_floor() {
  make_folder "$1"
  local t0 t1
  t0=$(now_ns)
  (cd "$work/f" && /usr/bin/time -v -o "$work/time.txt" "$floor" >/dev/null)
  t1=$(now_ns)
  echo "$((t1 - t0)) $(max_rss)" >>"$work/$2"
  check_count "$1" floor 'Title - * \[Grp\].mkv'
}

# The pool: folders made before the timing, each timed run taking the next
# one. They are made a round at a time (one folder for each program of the
# round) so that the scratch space holds a few folders, not every run's.

# new_folder N: $folder is a new folder of the pool holding N names like the
# corpus, and nothing else. Call pool_synced before timing any of them.
pool_next=0
new_folder() {
  local n=$1 width=5
  [ ${#n} -gt 5 ] && width=${#n}
  pool_next=$((pool_next + 1))
  folder=$work/pool/$pool_next
  mkdir -p "$folder"
  (cd "$folder" &&
    awk -v n="$n" -v f="[Grp] Title - %0${width}d [ABCD1234].mkv\n" 'BEGIN { for (i = 0; i < n; i++) printf f, i }' |
    xargs -d '\n' touch)
}

# pool_synced: the creation's metadata is written back before the timing.
pool_synced() { sync -f "$work"; }

# pool_emptied: the round's folders and outputs go, once checked.
pool_emptied() { rm -rf "$work/pool" "$work/out"; }

# timed LOG DIR INPUT OUT COMMAND...: COMMAND run in DIR, standard input from
# `yes y` (INPUT yes), /dev/null (INPUT no) or the file INPUT, standard
# output and error to the file OUT
# (on the scratch folder's file system); appends "microseconds peak_rss_kB"
# to $work/LOG. The clock is the shell's own: no process is started for it.
timed() {
  local log=$1 dir=$2 input=$3 out=$4 t0 t1
  shift 4
  mkdir -p "$(dirname "$out")"
  t0=${EPOCHREALTIME/[.,]/}
  if [ "$input" = yes ]; then
    (cd "$dir" && { yes y || true; } | /usr/bin/time -v -o "$work/time.txt" "$@" >"$out" 2>&1)
  else
    [ "$input" = no ] && input=/dev/null
    (cd "$dir" && /usr/bin/time -v -o "$work/time.txt" "$@" >"$out" 2>&1 <"$input")
  fi
  t1=${EPOCHREALTIME/[.,]/}
  echo "$((t1 - t0)) $(max_rss)" >>"$work/$log"
}

# folder_holds DIR N PATTERN WHO: DIR holds N names matching PATTERN (find's
# -name), or the script fails saying what WHO left.
folder_holds() {
  local got
  got=$(find "$1" -maxdepth 1 -name "$3" | wc -l)
  [ "$got" -eq "$2" ] || fail "$4 left $got of $2 files as $3 in $1"
}

# same_output A B WHO: the two output files hold the same bytes.
same_output() { cmp -s "$1" "$2" || fail "$3: the output differs ($1, $2)"; }

# ratios A B: the ratio of LOG A's times to LOG B's, line by line (a pair of
# runs of one round each), as "median (min-max)".
ratios() {
  paste -d' ' <(cut -d' ' -f1 "$work/$1") <(cut -d' ' -f1 "$work/$2") |
    awk '{ printf "%.6f\n", $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f (%.3f-%.3f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# us_per_file LOG N: the median time of LOG per file, in microseconds.
us_per_file() { awk -v us="$(median "$1" 1)" -v n="$2" 'BEGIN { printf "%.2f", us / n }'; }

check_count() {
  local got
  got=$(find "$work/f" -maxdepth 1 -name "$3" | wc -l)
  [ "$got" -eq "$1" ] || { echo "$2 renamed $got of $1 files" >&2; exit 1; }
}

# median LOG FIELD: the median of one field of a log.
median() { cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
