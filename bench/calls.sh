#!/usr/bin/env bash
# calls.sh N [DIR] [FUSE]: the system calls per file of `yes y | tagnix
# "*.mkv"` over N files in DIR, and of tagnix-undo taking that run's log
# back, counted by strace -f -c. With FUSE (build/dev/tests/tagnix_testfs),
# the folder is a mount of the test file system that has no exclusive rename
# and no hard links, so that both rename by the check.
set -euo pipefail
n=${1:?usage: calls.sh N [DIR] [FUSE]}
build=${BUILD:-build/dev}
tagnix=$(realpath "$build/tagnix")
undo=$(realpath "$build/tagnix-undo")
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)" >&2; exit 1; }
work=$(mktemp -d "${2:-/dev/shm}/tagnix-calls.XXXXXX")
mounted=""
cleanup() {
  [ -n "$mounted" ] && { fusermount3 -u "$work/f" 2>/dev/null || umount "$work/f"; }
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/f" "$work/back"
# Made beside the mount and moved in before it: the test file system sets no times.
(cd "$work/back" && seq -f "[Grp] Title - %05g [ABCD1234].mkv" 0 $((n - 1)) | xargs -d '\n' touch)
if [ -n "${3:-}" ]; then
  "$3" --no-noreplace --no-links "$work/back" "$work/f" &
  for _ in $(seq 50); do mountpoint -q "$work/f" && break; sleep 0.1; done
  mounted=1
else
  rmdir "$work/f" && mv "$work/back" "$work/f"
fi

# calls FILE: the total of strace -c's summary.
calls() { awk '$NF == "total" { print $(NF-2) }' "$1"; }
per_file() { awk -v c="$1" -v n="$n" 'BEGIN { printf "%.2f", c / n }'; }

(cd "$work/f" && { yes y || true; } | strace -f -c -o "$work/run.txt" "$tagnix" "*.mkv" >"$work/log" 2>&1)
(cd "$work/f" && { yes y || true; } | strace -f -c -o "$work/undo.txt" "$undo" "$work/log" >/dev/null 2>&1)
echo "file system: $(df --output=fstype "$work/f" | tail -1)${3:+ (the test file system, renaming by the check)}"
echo "tagnix:      $(per_file "$(calls "$work/run.txt")") calls a file"
echo "tagnix-undo: $(per_file "$(calls "$work/undo.txt")") calls a file"
