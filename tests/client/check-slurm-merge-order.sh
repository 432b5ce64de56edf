#!/bin/sh
# merge-slices.sh over the folders of a job array of 10 001 tasks, made by hand (empty files with their records), in a
# folder of a long name, so that the slices' names would not fit on a command line: the slices go to
# brellis-merge-slices in numeric order (slice-10000 after slice-9999), an empty last slice without a tree file is left
# out of the tree merge, and the check of every task takes a second or so, not minutes.
# Usage: check-slurm-merge-order.sh SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() { echo "FAIL: $*"; exit 1; }

# 10 001 names of some 240 bytes each are more than the 2 MiB of a Linux command line.
slices=slices-of-$(printf 'a-job-array-%.0s' $(seq 16))
export SLICES_DIR=$slices

/usr/bin/python3 - "$slices" <<'PYTHON'
import os, sys
for task in range(10001):
    folder = sys.argv[1] + "/slice-%04d" % task
    os.makedirs(folder + "/brellis-output")
    open(folder + "/events.bin", "w").close()
    open(folder + "/events.bin.slice", "w").write("outcome complete\nevents %d\n" % (task < 10000))
    if task < 10000:
        open(folder + "/brellis-output/trees.h5", "w").close()
        open(folder + "/brellis-output/trees.h5.slice", "w").write("outcome complete\n")
    open(folder + "/stdout.txt", "w").write("%d\n" % task)
    open(folder + "/task.txt", "w").write("task %d\nlast-task 10000\njob 77\nlog /logs/slurm-77_%d.out\n" % (task, task))
PYTHON

# A merger that notes what it is given: the output, then the slices listed.
printf '#!/bin/sh\n[ "$2" = --slices-from ] && { echo "$1"; cat "$3"; } > "$1.given" && : > "$1"\n' > note-merge
chmod +x note-merge
BRELLIS_MERGE_SLICES=$scratch/note-merge sh "$source/scripts/slurm/merge-slices.sh" || fail "the merge"

[ "$(sed -n '10001,10002p' merged/events.bin.given | tr '\n' ' ')" = "$slices/slice-9999/events.bin $slices/slice-10000/events.bin " ] ||
    fail "the event files are not in numeric order: $(sed -n '9999,10002p' merged/events.bin.given)"
[ "$(wc -l < merged/trees.h5.given)" -eq 10001 ] && [ "$(tail -n 1 merged/trees.h5.given)" = $slices/slice-9999/brellis-output/trees.h5 ] ||
    fail "the tree files given: $(tail -n 2 merged/trees.h5.given)"
[ "$(tail -n 2 merged/stdout.txt | tr '\n' ' ')" = "9999 10000 " ] || fail "the printed lines are not in numeric order"

# Task 10000 failed, then it and task 9999 never ran: the merge names the task, its log, and writes nothing.
sed -i 's/^outcome complete$/outcome stopped by SIGTERM/' $slices/slice-10000/events.bin.slice
expect() {
    if MERGED_DIR=again BRELLIS_MERGE_SLICES=$scratch/note-merge sh "$source/scripts/slurm/merge-slices.sh" 2>stderr.txt; then
        fail "the merge succeeded"
    fi
    [ "$(cat stderr.txt)" = "merge-slices.sh: $1" ] || fail "the merge says: $(cat stderr.txt)"
    [ ! -e again ] || fail "the refused merge left its folder"
}
expect "task 10000 failed: stopped by SIGTERM (its record $slices/slice-10000/events.bin.slice); see /logs/slurm-77_10000.out and $slices/slice-10000/stdout.txt"
# Then the last task never ran (its folder is missing too), which only the other tasks' records tell.
rm -r "$slices/slice-10000"
expect "task 10000 never ran (no folder $slices/slice-10000); see slurm-77_10000.out"
rm -r "$slices/slice-9999"
expect "task 9999 never ran (no folder $slices/slice-9999); see slurm-77_9999.out"
echo "ok"
