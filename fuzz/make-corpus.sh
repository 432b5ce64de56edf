#!/bin/sh
# Regenerates the seed corpora of the fuzz targets in fuzz/corpus/: event files written by the framework's own
# writers, and the shipped and test run configurations.
#   fuzz/make-corpus.sh BUILD_FOLDER     (a build with -DBRELLIS_BUILD_FUZZERS=ON, target fuzzers built)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/make-corpus.sh BUILD_FOLDER}
corpus="$here/corpus"

rm -rf "$corpus/BinaryEventFileFuzzer" "$corpus/XmlEventFileFuzzer" "$corpus/RunConfigurationFuzzer"
mkdir -p "$corpus/BinaryEventFileFuzzer" "$corpus/XmlEventFileFuzzer" "$corpus/RunConfigurationFuzzer"

"$build/fuzz/brellis-write-seed-events" "$corpus/BinaryEventFileFuzzer" "$corpus/XmlEventFileFuzzer"

for config in "$here"/../config/*.xml "$here"/../tests/client/configs/*.xml; do
    cp "$config" "$corpus/RunConfigurationFuzzer/$(basename "$(dirname "$config")")-$(basename "$config")"
done

# The example chain writes into folders of its own; the configuration target runs only inputs that stay in its
# scratch folder, so its seed writes beside itself.
sed -i 's|brellis-output/||' "$corpus/RunConfigurationFuzzer/config-default.xml"

# Tree files: those of other tools, written with h5py, anew; the project's own (cluster-tree.h5 of the tree-file test,
# default-chain.h5 of brellis-run's default chain) and a damaged one are kept as they are.
/usr/bin/python3 "$here/../tests/monitoring/make_foreign_tree_files.py" "$corpus/ExistingTreeFileFuzzer"
