#!/usr/bin/env bash
# The installed tagnix of BIN_FOLDER renames a real name in a fresh folder,
# its output saved, and its tagnix-undo takes the rename back.
#
#   .ci/channels/try-rename.sh BIN_FOLDER
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
bin=$(realpath "$1")
make_scratch
dir=$scratch
cd "$dir"
before='[DB]_Bleach_225_[C63D149C].avi' after='Bleach_225 [DB].avi'
touch "$before"
echo y | "$bin/tagnix" "$before" >tagnix.log
[ -f "$after" ] && [ ! -e "$before" ] || {
  echo "try-rename.sh: $bin/tagnix did not rename: $(ls)" >&2
  exit 1
}
echo y | "$bin/tagnix-undo" tagnix.log >/dev/null
[ -f "$before" ] && [ ! -e "$after" ] || {
  echo "try-rename.sh: $bin/tagnix-undo did not take the rename back: $(ls)" >&2
  exit 1
}
