#!/bin/sh
# Installs what is missing, builds, and runs every test of the project.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIS_BUILD_TESTS=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
