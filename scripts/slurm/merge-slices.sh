#!/bin/sh
# Merges what the tasks of run-slice.sh wrote into the outputs of the whole run, in MERGED_DIR (default: merged):
# the event file events.bin, the tree file of each tree file name found in the first slice (brellis-output/*.h5), and
# the printed lines, stdout.txt. Run it once every task has ended (sbatch --dependency=afterok:JOB, docs/scaling.md).
#
# Settings, from the environment: SLICES_DIR (default: slices), MERGED_DIR (default: merged), BRELLIS_MERGE_SLICES
# (default: brellis-merge-slices on the PATH).
#
#SBATCH --job-name=brellis-merge
#SBATCH --time=00:30:00
#SBATCH --output=slurm-%j-merge.out
set -eu

slicesDir=${SLICES_DIR:-slices}
mergedDir=${MERGED_DIR:-merged}
merge=${BRELLIS_MERGE_SLICES:-brellis-merge-slices}

# Zero-padded folder names sort in slice order.
slices=$(find "$slicesDir" -mindepth 1 -maxdepth 1 -type d -name 'slice-*' | sort)
[ -n "$slices" ] || { echo "merge-slices.sh: no slice folders in $slicesDir" >&2; exit 1; }
first=$(echo "$slices" | head -n 1)
mkdir -p "$mergedDir"

# shellcheck disable=SC2086 # the folder names hold no blanks: run-slice.sh makes them
"$merge" "$mergedDir/events.bin" $(for slice in $slices; do echo "$slice/events.bin"; done)

for treeFile in "$first"/brellis-output/*.h5; do
    [ -e "$treeFile" ] || continue
    name=$(basename "$treeFile")
    # shellcheck disable=SC2086
    "$merge" "$mergedDir/$name" $(for slice in $slices; do echo "$slice/brellis-output/$name"; done)
done

for slice in $slices; do cat "$slice/stdout.txt"; done > "$mergedDir/stdout.txt"
