#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, ASan and UBSan into
# build/fuzz: strip_fuzz (the tag engine), listing_fuzz (the listing reader) and
# interpreter_text_fuzz (the text the Windows command interpreter runs) and
# ren_log_fuzz (tagnix-undo's log reader).
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${FUZZ_CXX:-$(command -v clang++ || command -v clang++-14)}
out=build/fuzz
mkdir -p "$out"
# Coverage is collected from the code under test only: the checks of a
# target would otherwise steer the fuzzer and slow every run.
# The commas belong to -fsanitize= itself.
# shellcheck disable=SC2054
flags=(-std=c++20 -g -O1 -Wall -Wextra -Wpedantic -Werror -Isrc
       -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
build() {
  local name=$1 harness=$2
  shift 2
  local objects=()
  for source in "$@"; do
    objects+=("$out/$(basename "$source" .cpp).o")
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "${objects[-1]}"
  done
  "$cxx" "${flags[@]}" -c "$harness" -o "$out/$name.o"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$out/$name.o" "${objects[@]}" -o "$out/$name"
}
build strip_fuzz fuzz/strip_fuzz.cpp src/tags/what_is.cpp src/tags/strip.cpp
build listing_fuzz fuzz/listing_fuzz.cpp src/platform/listing.cpp src/platform/take_line.cpp src/platform/dir_match.cpp
build interpreter_text_fuzz fuzz/interpreter_text_fuzz.cpp src/platform/command_text.cpp
build ren_log_fuzz fuzz/ren_log_fuzz.cpp src/undo/ren_log.cpp src/undo/lookup_messages.cpp src/undo/log_text.cpp src/undo/folder_line.cpp
