#!/usr/bin/env bash
# Runs `wine "$@"`; tagnix.exe once more when Wine could not start it at all
# (wine_start_failures.md). Such a start ends with a status other than 0
# before the program has read or written anything, while tagnix.exe ends with
# 0 whenever it has run. Standard output passes through as it comes.
set -u
tries=1
[ "${1##*[/\\]}" = tagnix.exe ] && tries=2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((try = 1; try <= tries; ++try)); do
  wine "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$out" ]; then break; fi
done
exit "$status"
