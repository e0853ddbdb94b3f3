#!/usr/bin/env bash
# journal.sh N [DIR]: what the journal of the renames costs. pair.sh with one
# tagnix binary twice: "before" with TAGNIX_JOURNAL=off, "after" keeping its
# journal in a state folder beside the scratch folder, on the same file
# system. Both go through the same one-line sh wrapper.
#
#   DIR   where the scratch folder and the journal are made (default: build/
#         of this tree; /dev/shm for tmpfs). Both are deleted at the end.
#   TAGNIX=path  the binary (default build/bench/tagnix)
set -euo pipefail
n=${1:?usage: journal.sh N [DIR]}
bench=$(cd "$(dirname "$0")" && pwd)
source "$bench/../.ci/lib.sh"
tagnix=$(realpath "${TAGNIX:-$bench/../build/bench/tagnix}")
parent=${2:-$bench/../build}
make_scratch "$parent"
wrappers=$scratch
# Each wrapper in a folder of its own, beside the undo that pair.sh runs too.
mkdir "$wrappers/off" "$wrappers/on"
printf '#!/bin/sh\nTAGNIX_JOURNAL=off exec "%s" "$@"\n' "$tagnix" >"$wrappers/off/tagnix"
printf '#!/bin/sh\nXDG_STATE_HOME="%s/state" exec "%s" "$@"\n' "$wrappers" "$tagnix" >"$wrappers/on/tagnix"
ln -s "$(dirname "$tagnix")/tagnix-undo" "$wrappers/off/tagnix-undo"
ln -s "$(dirname "$tagnix")/tagnix-undo" "$wrappers/on/tagnix-undo"
chmod +x "$wrappers/off/tagnix" "$wrappers/on/tagnix"
bash "$bench/pair.sh" "$n" "$wrappers/off/tagnix" "$wrappers/on/tagnix" "$parent"
# Every run that renamed kept its file: the journal was written.
ls "$wrappers/state/tagnix"/*.log >/dev/null
