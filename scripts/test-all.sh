#!/bin/sh
# Installs what is missing, builds, and runs every test of the project, step by step:
#   1. the test suite (build-test/)
#   2. the test suite again with AddressSanitizer and UndefinedBehaviorSanitizer, errors fatal (build-sanitize/)
#   3. the tests of framework instances on several threads with ThreadSanitizer (build-tsan/)
#   4. valgrind memcheck of the default example chain, run in a scratch folder
#   5. a 30-second run of each fuzz target, built with clang (build-fuzz/)
# A failing step is named on the last line, and the script exits non-zero.
set -u
cd "$(dirname "$0")/.."
jobs=$(nproc)
currentStep=""

step()
{
    currentStep=$1
    echo "=== brellis test step: $currentStep"
}

fail()
{
    echo "=== brellis test step FAILED: $currentStep"
    exit 1
}

step "install the Debian packages"
scripts/install-deps.sh || fail

step "build and run the test suite"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIS_BUILD_TESTS=ON || fail
cmake --build build-test || fail
ctest --test-dir build-test --output-on-failure -j"$jobs" || fail

step "build and run the test suite with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIS_BUILD_TESTS=ON -DBRELLIS_SANITIZE=ON || fail
cmake --build build-sanitize || fail
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || fail

step "build and run the tests of instances on several threads with ThreadSanitizer"
# Only what those tests run is built: the framework's tests of instances side by side and of one list searched from
# several threads, and brellis-run --threads.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIS_BUILD_TESTS=ON -DBRELLIS_SANITIZE_THREAD=ON || fail
cmake --build build-tsan --target FrameworkTests ClientTests brellis-run || fail
TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
    -R '^(ConcurrentInstances|ThreadedRun|Timing)\.|^ProximitySearch\.SearchesOfOneListFromSeveralThreads' --no-tests=error || fail

step "valgrind memcheck of the default example chain"
scratch=$(mktemp -d)
program=$(pwd)/build-test/client/brellis-run
(cd "$scratch" && valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --track-origins=yes -q "$program" >stdout.txt) || fail
[ -s "$scratch/brellis-output/brellis-trees.h5" ] || { echo "the default chain wrote no tree file"; fail; }
rm -rf "$scratch"

step "build the fuzz targets with clang and run each for 30 seconds"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DBRELLIS_BUILD_FUZZERS=ON -DBRELLIS_BUILD_TESTS=OFF || fail
cmake --build build-fuzz --target fuzzers || fail
work=$(mktemp -d)
fuzz/run-fuzzers.sh build-fuzz 30 "$work" || fail
rm -rf "$work"

echo "=== brellis test steps: all passed"
