#!/bin/sh
# merge-slices.sh over the folders of a job array of 10 001 tasks, made by hand (empty files with their records): the
# slices go to brellis-merge-slices in numeric order (slice-10000 after slice-9999), an empty last slice without a
# tree file is left out of the tree merge, and the check of every task takes a second or so, not minutes.
# Usage: check-slurm-merge-order.sh SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() { echo "FAIL: $*"; exit 1; }

/usr/bin/python3 - <<'PYTHON'
import os
for task in range(10001):
    folder = "slices/slice-%04d" % task
    os.makedirs(folder + "/brellis-output")
    open(folder + "/events.bin", "w").close()
    open(folder + "/events.bin.slice", "w").write("outcome complete\nevents %d\n" % (task < 10000))
    if task < 10000:
        open(folder + "/brellis-output/trees.h5", "w").close()
        open(folder + "/brellis-output/trees.h5.slice", "w").write("outcome complete\n")
    open(folder + "/stdout.txt", "w").write("%d\n" % task)
    open(folder + "/task.txt", "w").write("task %d\nlast-task 10000\njob 77\nlog /logs/slurm-77_%d.out\n" % (task, task))
PYTHON

# A merger that notes what it is given.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "$1.given"; : > "$1"\n' > note-merge
chmod +x note-merge
BRELLIS_MERGE_SLICES=$scratch/note-merge sh "$source/scripts/slurm/merge-slices.sh" || fail "the merge"

[ "$(sed -n '10001,10002p' merged/events.bin.given | tr '\n' ' ')" = "slices/slice-9999/events.bin slices/slice-10000/events.bin " ] ||
    fail "the event files are not in numeric order: $(sed -n '9999,10002p' merged/events.bin.given)"
[ "$(wc -l < merged/trees.h5.given)" -eq 10001 ] && [ "$(tail -n 1 merged/trees.h5.given)" = slices/slice-9999/brellis-output/trees.h5 ] ||
    fail "the tree files given: $(tail -n 2 merged/trees.h5.given)"
[ "$(tail -n 2 merged/stdout.txt | tr '\n' ' ')" = "9999 10000 " ] || fail "the printed lines are not in numeric order"

# Task 10000 failed, then task 9999 never ran: the merge names the task, its log, and writes nothing.
sed -i 's/^outcome complete$/outcome stopped by SIGTERM/' slices/slice-10000/events.bin.slice
expect() {
    if MERGED_DIR=again BRELLIS_MERGE_SLICES=$scratch/note-merge sh "$source/scripts/slurm/merge-slices.sh" 2>stderr.txt; then
        fail "the merge succeeded"
    fi
    [ "$(cat stderr.txt)" = "merge-slices.sh: $1" ] || fail "the merge says: $(cat stderr.txt)"
    [ ! -e again ] || fail "the refused merge left its folder"
}
expect "task 10000 failed: stopped by SIGTERM (its record slices/slice-10000/events.bin.slice); see /logs/slurm-77_10000.out and slices/slice-10000/stdout.txt"
rm -r slices/slice-9999
expect "task 9999 never ran (no folder slices/slice-9999); see slurm-77_9999.out"
echo "ok"
