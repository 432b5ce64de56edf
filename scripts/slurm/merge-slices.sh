#!/bin/sh
# Merges what the tasks of run-slice.sh wrote into the outputs of the whole run, in the new folder MERGED_DIR (default:
# merged): the event file events.bin, each tree file that the slices wrote (by its name), and the printed lines,
# stdout.txt. Submit it to run after every task, whatever their outcome (sbatch --dependency=afterany:JOB,
# docs/scaling.md): it refuses, naming the task and its log, when a task failed or never ran, and writes nothing then.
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

fail() { echo "merge-slices.sh: $*" >&2; exit 1; }
value() { sed -n "s/^$1 //p" "$2" 2>/dev/null | head -n 1; }

[ ! -e "$mergedDir" ] || fail "$mergedDir exists; the merged outputs go only into a new folder"
[ -d "$slicesDir" ] || fail "no folder $slicesDir"

# The slices' numbers as their folders spell them, in numeric order (slice-10000 after slice-9999).
tasks=$(ls "$slicesDir" | sed -n 's/^slice-\([0-9][0-9]*\)$/\1/p' | sort -n)
[ -n "$tasks" ] || fail "no slice folders in $slicesDir"

job="" lastTask=""
for number in $tasks; do
    job=${job:-$(value job "$slicesDir/slice-$number/task.txt")}
    lastTask=${lastTask:-$(value last-task "$slicesDir/slice-$number/task.txt")}
done
logOf() { [ -n "$job" ] && echo "slurm-${job}_$1.out" || echo "its standard error"; }

# Every task from 0 on must have run to its end: its event file's record says so.
expected=0
for number in $tasks; do
    task=$(echo "$number" | sed 's/^0*//')
    task=${task:-0}
    [ "$task" -eq "$expected" ] || fail "task $expected never ran (no folder $slicesDir/slice-$(printf '%04d' "$expected")); see $(logOf "$expected")"
    folder=$slicesDir/slice-$number
    log=$(value log "$folder/task.txt")
    log=${log:-$(logOf "$task")}
    record=$folder/events.bin.slice
    [ -f "$record" ] || fail "task $task failed: it left no slice record ($record); see $log and $folder/stdout.txt"
    outcome=$(value outcome "$record")
    [ "$outcome" = complete ] || fail "task $task failed: $outcome (its record $record); see $log and $folder/stdout.txt"
    expected=$((task + 1))
done
[ -z "$lastTask" ] || [ "$lastTask" -lt "$expected" ] ||
    fail "task $expected never ran (no folder $slicesDir/slice-$(printf '%04d' "$expected")); see $(logOf "$expected")"

# Everything is written into a folder of its own, which takes the name only once complete.
work=$(mktemp -d "$mergedDir.tmp-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The files of one name, slice after slice; a slice without it must be empty (a task past the end of the input), and a
# slice with events that lacks it is passed on, for brellis-merge-slices to refuse as missing.
mergeFiles() {
    name=$1 output=$2
    set --
    for number in $tasks; do
        file=$slicesDir/slice-$number/$name
        if [ -e "$file" ] || [ "$(value events "$slicesDir/slice-$number/events.bin.slice")" != 0 ]; then
            set -- "$@" "$file"
        fi
    done
    [ $# -gt 0 ] || return 0
    "$merge" "$output" "$@"
}

mergeFiles events.bin "$work/events.bin"

# The tree files: each file that a slice wrote a record beside, other than the event file.
for number in $tasks; do
    (cd "$slicesDir/slice-$number" && find . -name '*.slice' ! -path ./events.bin.slice) | sed 's|^\./||; s|\.slice$||'
done | sort -u > "$work/.tree-files"
while IFS= read -r treeFile; do
    mergeFiles "$treeFile" "$work/$(basename "$treeFile")"
done < "$work/.tree-files"
rm -f "$work/.tree-files"

for number in $tasks; do cat "$slicesDir/slice-$number/stdout.txt"; done > "$work/stdout.txt"
mv "$work" "$mergedDir"
trap - EXIT
