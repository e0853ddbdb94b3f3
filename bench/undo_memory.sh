#!/usr/bin/env bash
# undo_memory.sh [MB]: the peak RSS of tagnix-undo on a log of MB (200)
# megabytes of empty lines and on one of as many bytes of real runs: the
# output of `yes y | tagnix "*" 2>&1` in a folder of the corpus's names,
# repeated. Every question is answered with the end of input, so nothing is
# renamed. TAGNIX_UNDO and TAGNIX name the binaries (the bench build's).
set -euo pipefail
mb=${1:-200}
source "$(dirname "$0")/common.sh"
undo=$(realpath "${TAGNIX_UNDO:-$root/build/bench/tagnix-undo}")
[ -x "$undo" ] || { echo "no binary at $undo (build the bench preset first)" >&2; exit 1; }
[ -r "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 1; }
make_work "$root/build"
bytes=$((mb * 1000 * 1000))

head -c "$bytes" /dev/zero | tr '\0' '\n' >"$work/empty.log"
mkdir "$work/f"
(cd "$work/f" && grep -v / "$corpus" | grep -v '^$' | xargs -d '\n' touch -- && { yes y | "$tagnix" "*" >"$work/one.log" 2>&1 || true; })
while [ "$(stat -c %s "$work/runs.log" 2>/dev/null || echo 0)" -lt "$bytes" ]; do cat "$work/one.log" >>"$work/runs.log"; done
truncate -s "$bytes" "$work/runs.log"

echo "$(date -u +%F) tagnix-undo: $undo"
for log in empty runs; do
  # Status 1: renames left alone, as the end of input answers no.
  status=0
  /usr/bin/time -f '%M %e' -o "$work/time" "$undo" "$work/$log.log" </dev/null >/dev/null 2>"$work/err" || status=$?
  [ "$status" -le 1 ] || { echo "tagnix-undo ended with $status on the $log log:" >&2; cat "$work/err" >&2; exit 1; }
  read -r rss seconds < <(tail -1 "$work/time")
  printf '%-5s %d MB log: peak RSS %7d kB (%.2f x the log)  %s s\n' "$log" "$mb" "$rss" \
    "$(awk -v r="$rss" -v b="$bytes" 'BEGIN { print r * 1024 / b }')" "$seconds"
done
