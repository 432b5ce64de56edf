#!/bin/sh
# Builds the benchmarks in Release (into build-bench/) and runs them; arguments go to the benchmark program
# (for example --benchmark_filter=CreateClusters). The summary tables come last.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLIS_BUILD_TESTS=OFF -DBRELLIS_BUILD_BENCHMARKS=ON
cmake --build build-bench
build-bench/benchmarks/brellis-benchmarks "$@"
