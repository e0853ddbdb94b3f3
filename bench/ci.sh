#!/usr/bin/env bash
# CI: every benchmark's code runs once, in the release build and under
# ASan+UBSan: strip_bench for its shortest time, and each script on a few
# files. A check that they work; no figure is looked at.
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/apt-install.sh libbenchmark-dev rename time
source .ci/lib.sh
make_scratch

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run_all BUILD_DIR: the benchmarks and scripts against the binaries there.
run_all() {
  local dir=$1 log=$scratch/strip_bench.log
  # One pass over the corpus per benchmark. A benchmark that reports an
  # error still exits 0, so its output is read.
  "$dir/bench/strip_bench" --benchmark_min_time=0 >"$log" 2>&1 || { cat "$log"; return 1; }
  if grep -q 'ERROR OCCURRED' "$log"; then
    cat "$log"
    return 1
  fi
  TAGNIX="$dir/tagnix" RUNS=1 bench/folder.sh 20 >/dev/null
  TAGNIX="$dir/tagnix" RUNS=1 bench/scale.sh 5 20 >/dev/null
  TAGNIX="$dir/tagnix" bench/syscalls.sh 20 >/dev/null
  TAGNIX="$dir/tagnix" TAGNIX_UNDO="$dir/tagnix-undo" bench/undo_memory.sh 1 >/dev/null
  RUNS=1 bench/pair.sh 20 "$dir/tagnix" "$dir/tagnix" >/dev/null
  TAGNIX="$dir/tagnix" RUNS=1 bench/journal.sh 20 >/dev/null
  TAGNIX="$dir/tagnix" RUNS=2 bench/floors.sh 20 >/dev/null
  TAGNIX="$dir/tagnix" RUNS=1 ANSWERS=yes bench/floors.sh 20 >/dev/null
  "$dir/bench/journal_write" "$scratch" 2000 1 >/dev/null
  echo "$dir: strip_bench ran once; folder.sh, scale.sh, syscalls.sh, pair.sh, journal.sh and floors.sh ran on 20 files (floors.sh also with yes piped in), undo_memory.sh on 1 MB logs, journal_write on 2,000 records"
}

targets=(--target tagnix tagnix-undo strip_bench syscall_cost floor journal_write)
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-$(nproc)}" "${targets[@]}"
run_all build/bench

# Its own build folder, so that the asan preset's tests stay as they are.
cmake --preset asan -B build/asan-bench -DTAGNIX_BENCH=ON -DTAGNIX_TESTS=OFF >/dev/null
cmake --build build/asan-bench -j"${JOBS:-$(nproc)}" "${targets[@]}"
run_all build/asan-bench
