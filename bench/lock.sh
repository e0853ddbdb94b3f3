#!/usr/bin/env bash
# lock.sh N OLD NEW TESTFS: the cost of the folder's lock. Times
# `yes y | tagnix "*.mkv"` on N release names with two tagnix binaries side by
# side, alternating, five runs each (RUNS=), on tmpfs and on the test file
# system over tmpfs with neither exclusive renames nor hard links (where the
# lock is taken), and counts their system calls with `strace -c -f`.
set -euo pipefail
n=${1:?usage: lock.sh N OLD NEW TESTFS}
old=$(realpath "${2:?}") new=$(realpath "${3:?}") testfs=$(realpath "${4:?}")
runs=${RUNS:-5}
source "$(dirname "$0")/../.ci/lib.sh"
make_scratch /dev/shm
work=$scratch
mnt=$work/mnt
fs_pid=
cleanup() {
  if [ -n "$fs_pid" ]; then
    fusermount3 -u -z "$mnt" 2>/dev/null || true
    kill "$fs_pid" 2>/dev/null || true
    wait "$fs_pid" 2>/dev/null || true
  fi
}
at_exit cleanup
mkdir -p "$work/back" "$mnt" "$work/template"
for i in $(seq -w 1 "$n"); do : >"$work/template/[Grp] Title - $i [ABCD1234].mkv"; done

fresh() { find "$1" -mindepth 1 -delete; cp -r "$work/template/." "$1/"; }

# seconds of one run of binary $1 in folder $2
one_run() {
  fresh "$2"
  local t0 t1
  t0=$(date +%s%N)
  (cd "$2" && yes y | "$1" "*.mkv" >/dev/null 2>&1)
  t1=$(date +%s%N)
  [ -z "$(find "$2" -name '*ABCD1234*' -print -quit)" ] || { echo "not every file renamed" >&2; exit 1; }
  echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# the calls per file of binary $1 in folder $2
calls() {
  fresh "$2"
  (cd "$2" && yes y | strace -c -f -o "$work/strace" "$1" "*.mkv" >/dev/null 2>&1)
  awk -v n="$n" '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {printf "%s %.2f, ", $NF, $4 / n}' \
    "$work/strace"
  echo
}

measure() {
  local dir=$1 what=$2 a=() b=()
  for _ in $(seq "$runs"); do
    a+=("$(one_run "$old" "$dir")")
    b+=("$(one_run "$new" "$dir")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  echo "$what: old $(awk -v t="$ma" -v n="$n" 'BEGIN {printf "%.1f", t / n}') us/file," \
    "new $(awk -v t="$mb" -v n="$n" 'BEGIN {printf "%.1f", t / n}') us/file," \
    "new/old $(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.3f", b / a}')"
  echo "  old calls per file: $(calls "$old" "$dir")"
  echo "  new calls per file: $(calls "$new" "$dir")"
}

mkdir -p "$work/plain"
measure "$work/plain" "tmpfs, $n files"
"$testfs" --no-noreplace --no-links "$work/back" "$mnt" &
fs_pid=$!
for _ in $(seq 100); do mountpoint -q "$mnt" && break; sleep 0.05; done
measure "$mnt" "test file system (no exclusive rename, no hard links), $n files"
