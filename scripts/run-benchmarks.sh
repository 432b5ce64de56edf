#!/bin/sh
# Builds the benchmarks in Release (into build-bench/) and runs them; arguments go to the benchmark program
# (for example --benchmark_filter=CreateClusters). The summary tables come last, then the event files measured through
# brellis-run (one event of 10^6 custom hits written and read, binary and XML: about 1.2 GB in a temporary folder),
# then the speed-up of brellis-run --threads (scripts/benchmark-threads.sh), unless BRELLIS_SKIP_THREADS is set.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLIS_BUILD_TESTS=OFF -DBRELLIS_BUILD_BENCHMARKS=ON
cmake --build build-bench
build-bench/benchmarks/brellis-benchmarks "$@"
scratch=$(mktemp -d)
python3 scripts/measure-event-files.py build-bench/client/brellis-run --folder "$scratch"
rm -rf "$scratch"
[ -n "${BRELLIS_SKIP_THREADS:-}" ] || scripts/benchmark-threads.sh build-bench
