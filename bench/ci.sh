#!/usr/bin/env bash
# CI: builds the benchmarks and runs the folder script once on a few files, as
# a check that they work. Nothing is timed here.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libbenchmark-dev rename time)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

cmake --preset release -DTAGNIX_BENCH=ON
cmake --build --preset release -j"$(nproc)" --target tagnix strip_bench syscall_cost floor
build/release/bench/strip_bench --benchmark_list_tests=true
RUNS=1 bench/folder.sh 20 >/dev/null
RUNS=1 bench/scale.sh 5 20 >/dev/null
echo "benchmarks built; folder.sh and scale.sh ran on 20 files"
