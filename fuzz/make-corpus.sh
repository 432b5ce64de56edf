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
