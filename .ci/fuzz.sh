#!/usr/bin/env bash
# CI: build the fuzz targets and run each for a fixed time; any crash,
# sanitizer report or broken property fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== fuzzing (libFuzzer, ASan+UBSan)"
bash fuzz/build.sh
bash fuzz/run.sh strip -max_total_time="${FUZZ_STRIP_SECONDS:-60}" -print_final_stats=1
bash fuzz/run.sh listing -max_total_time="${FUZZ_LISTING_SECONDS:-30}" -print_final_stats=1
