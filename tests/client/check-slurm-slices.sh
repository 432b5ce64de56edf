#!/bin/sh
# Runs the job-array scripts of docs/scaling.md without Slurm, each task by hand with its SLURM_ARRAY_TASK_ID, on the
# shipped default chain seeded per event, merges the three slices and checks that they give the whole run's outputs:
# the event file byte for byte, the tree's values, the printed lines with addresses masked; without one slice, the merge
# refuses, naming its task; stopped by SIGTERM, it leaves nothing behind; a copy of a slice folder is passed over.
# Usage: check-slurm-slices.sh BRELLIS_RUN BRELLIS_MERGE_SLICES SOURCE_DIR
set -eu
program=$1
merger=$2
source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() { echo "FAIL: $*"; exit 1; }

sed 's|<kestova>|<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>|' "$source/config/default.xml" > seeded.xml
mkdir whole
(cd whole && "$program" --config ../seeded.xml --events 6 --write-events events.bin > stdout.txt) || fail "the whole run"

for task in 0 1 2; do
    SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=$((task + 1)) EVENTS_PER_SLICE=2 CONFIG=seeded.xml BRELLIS_RUN=$program \
        sh "$source/scripts/slurm/run-slice.sh" || fail "slice $task"
done

BRELLIS_MERGE_SLICES=$merger sh "$source/scripts/slurm/merge-slices.sh" || fail "the merge"

cmp whole/events.bin merged/events.bin || fail "the merged event file differs from the whole run's"
mkdir made-by-hand
[ "$(stat -c %a merged)" = "$(stat -c %a made-by-hand)" ] || fail "merged/ has the mode $(stat -c %a merged), not the umask's"
mask() { sed -E 's/0x[0-9a-f]+/0x?/g' "$1"; }
[ "$(mask whole/stdout.txt)" = "$(mask merged/stdout.txt)" ] || fail "the printed lines differ from the whole run's"

/usr/bin/python3 - <<'PYTHON' || fail "the merged tree differs from the whole run's"
import h5py
with h5py.File("whole/brellis-output/brellis-trees.h5", "r") as whole, h5py.File("merged/brellis-trees.h5", "r") as merged:
    assert list(whole) == list(merged), (list(whole), list(merged))
    for name in whole:
        assert whole[name].attrs["entries"] == merged[name].attrs["entries"] == 6
        assert list(whole[name]) == list(merged[name])
        for variable in whole[name]:
            assert [list(v) if hasattr(v, "__len__") else v for v in whole[name][variable][:]] == \
                   [list(v) if hasattr(v, "__len__") else v for v in merged[name][variable][:]], variable
PYTHON
# A merge stopped by SIGTERM (scancel) while brellis-merge-slices runs leaves no working folder beside merged/.
printf '#!/bin/sh\nkill -TERM $PPID\nexec "%s" "$@"\n' "$merger" > stop-merge.sh
chmod +x stop-merge.sh
if MERGED_DIR=stopped BRELLIS_MERGE_SLICES=$PWD/stop-merge.sh sh "$source/scripts/slurm/merge-slices.sh" 2>/dev/null; then
    fail "the merge stopped by SIGTERM succeeded"
fi
[ -z "$(ls -d stopped* 2>/dev/null)" ] || fail "the merge stopped by SIGTERM left $(ls -d stopped*)"
# A copy of a slice folder kept beside the slices under another name is no slice of the array and is passed over.
cp -r slices/slice-0001 slices/slice-0001.first-try
MERGED_DIR=beside BRELLIS_MERGE_SLICES=$merger sh "$source/scripts/slurm/merge-slices.sh" || fail "the merge beside a kept copy"
cmp merged/brellis-trees.h5 beside/brellis-trees.h5 || fail "the merge beside a kept copy gave other trees"
rm -r slices/slice-0001.first-try
# A slice that went missing: the merge names the task and merges nothing.
rm -r slices/slice-0001
if MERGED_DIR=again BRELLIS_MERGE_SLICES=$merger sh "$source/scripts/slurm/merge-slices.sh" 2>stderr.txt; then
    fail "the merge without slice 1 succeeded"
fi
grep -q "^merge-slices.sh: task 1 never ran (no folder slices/slice-0001)" stderr.txt || fail "the merge says: $(cat stderr.txt)"
[ ! -e again ] || fail "the refused merge left its folder"
echo "ok"
