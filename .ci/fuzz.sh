#!/usr/bin/env bash
# CI: build the fuzz targets and run each for a fixed time; any crash,
# sanitizer report or broken property fails the step. Each run's whole log is
# kept in build/fuzz/TARGET.log; only a failing run prints it.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== fuzzing (libFuzzer, ASan+UBSan)"
# The fuzz preset builds the four targets into build/fuzz (fuzz/CMakeLists.txt).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-8}"

fuzz() {
  local target=$1 seconds=$2 log=build/fuzz/$1.log
  if bash fuzz/run.sh "$target" -max_total_time="$seconds" -print_final_stats=1 >"$log" 2>&1; then
    echo "$target: clean for ${seconds}s, $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs"
  else
    tail -n 60 "$log"
    echo "$target: FAILED (whole log in $log; the input is build/fuzz/crash-* or similar)"
    return 1
  fi
}
fuzz strip "${FUZZ_STRIP_SECONDS:-60}"
fuzz listing "${FUZZ_LISTING_SECONDS:-30}"
fuzz interpreter_text "${FUZZ_INTERPRETER_TEXT_SECONDS:-60}"
fuzz ren_log "${FUZZ_REN_LOG_SECONDS:-30}"
