#!/usr/bin/env bash
# Runs one fuzz target built by the fuzz preset (cmake --preset fuzz &&
# cmake --build --preset fuzz): fuzz/run.sh strip|listing|interpreter_text|ren_log
# [libFuzzer options]. New inputs go to build/fuzz/corpus-TARGET, which starts
# from the seeds in fuzz/seeds/TARGET and, for strip, every real name of the
# corpus (.ci/lib.sh) when it is there. A finding lands in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: fuzz/run.sh strip|listing|interpreter_text|ren_log [libFuzzer options]}
shift
case "$target" in
  strip) max_len=1000 ;;   # a name is at most 999 bytes
  listing) max_len=4096 ;; # room for lines over the read limit
  interpreter_text) max_len=256 ;; # a verb and a few words
  ren_log) max_len=4096 ;; # a few renames, and lines past the one-line limit
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac

inputs=build/fuzz/corpus-$target
mkdir -p "$inputs"
source .ci/lib.sh # the corpus of real names
if [ "$target" = strip ] && [ -r "$corpus" ]; then
  n=0
  while IFS= read -r name || [ -n "$name" ]; do
    printf '%s' "$name" > "$inputs/real-$n"
    n=$((n + 1))
  done < "$corpus"
fi

exec "build/fuzz/${target}_fuzz" -max_len="$max_len" -timeout=10 -artifact_prefix=build/fuzz/ \
  "$@" "$inputs" "fuzz/seeds/$target"
