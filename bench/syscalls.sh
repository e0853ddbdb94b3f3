#!/usr/bin/env bash
# syscalls.sh N [DIR]: the system calls of one review timed one by one in a
# folder of N release names, beside those of perl rename (syscall_cost.cpp).
# DIR as for folder.sh.
set -euo pipefail
n=${1:?usage: syscalls.sh N [DIR]}
source "$(dirname "$0")/common.sh"
cost=$(dirname "$tagnix")/bench/syscall_cost
[ -x "$cost" ] || { echo "no $cost (configure with -DTAGNIX_BENCH=ON)" >&2; exit 1; }
make_work "${2:-$root/build}"
make_folder "$n"
echo "$(date -u +%F) file system: $(df --output=fstype "$work" | tail -1)"
(cd "$work/f" && "$cost")
