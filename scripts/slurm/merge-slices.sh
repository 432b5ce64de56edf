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

[ ! -e "$mergedDir" ] || fail "$mergedDir exists; the merged outputs go only into a new folder"
[ -d "$slicesDir" ] || fail "no folder $slicesDir"

# The slices' numbers as their folders spell them, in numeric order (slice-10000 after slice-9999).
tasks=$(ls "$slicesDir" | sed -n 's/^slice-\([0-9][0-9]*\)$/\1/p' | sort -n)
[ -n "$tasks" ] || fail "no slice folders in $slicesDir"

# The tasks' files are read in one pass of awk (an array may have tens of thousands of tasks): value(KEY, FILE) is the
# text after "KEY " on the file's first line that starts so, "" without one, and "\001" when there is no such file.
survey() {
    echo "$tasks" | awk -v dir="$slicesDir" -v job="$job" -v lastTask="$lastTask" -v mode="$1" -v name="${2:-}" '
        function value(key, file,   line, found, status) {
            found = ""
            while ((status = (getline line < file)) > 0)
                if (index(line, key " ") == 1) { found = substr(line, length(key) + 2); break }
            close(file)
            return (status < 0) ? "\001" : found
        }
        function logOf(task) { return (job != "") ? "slurm-" job "_" task ".out" : "its standard error" }
        function neverRan(task) { printf "task %d never ran (no folder %s/slice-%04d); see %s\n", task, dir, task, logOf(task); failed = 1; exit 1 }
        {
            task = $1 + 0
            folder = dir "/slice-" $1
            record = folder "/events.bin.slice"
            if (mode == "check") {
                if (task != NR - 1) neverRan(NR - 1)
                logName = value("log", folder "/task.txt")
                if (logName == "" || logName == "\001") logName = logOf(task)
                outcome = value("outcome", record)
                if (outcome == "\001") { printf "task %d failed: it left no slice record (%s); see %s and %s/stdout.txt\n", task, record, logName, folder; failed = 1; exit 1 }
                if (outcome != "complete") { printf "task %d failed: %s (its record %s); see %s and %s/stdout.txt\n", task, outcome, record, logName, folder; failed = 1; exit 1 }
            } else if (mode == "files") {
                # A slice without the file must be empty (a task past the end of the input); one with events that lacks
                # it is passed on, for brellis-merge-slices to refuse as missing.
                if (value("outcome", folder "/" name ".slice") != "\001" || value("events", record) != "0")
                    print folder "/" name
            } else {
                print folder "/" name
            }
        }
        END {
            if (failed) exit 1
            if (mode == "check" && lastTask != "" && lastTask + 0 >= NR) neverRan(NR)
        }'
}

# The first value of KEY in the tasks' task.txt, read by awk: the names of every folder would not fit on cat's command line.
taskValue() {
    echo "$tasks" | awk -v dir="$slicesDir" -v key="$1 " '{
        file = dir "/slice-" $1 "/task.txt"
        while ((getline line < file) > 0)
            if (index(line, key) == 1) { print substr(line, length(key) + 1); exit }
        close(file)
    }'
}
job=$(taskValue job)
lastTask=$(taskValue last-task)

# Every task from 0 on must have run to its end: its event file's record says so.
problem=$(survey check) || fail "$problem"

# Everything is written into a folder of its own, which takes the name only once complete.
work=$(mktemp -d "$mergedDir.tmp-XXXXXX")
trap 'rm -rf "$work"' EXIT
# A signal (scancel, the time limit) would end the shell without its EXIT trap: exiting from its own trap runs it.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The files of one name, slice after slice, listed in a file: the names of tens of thousands of slices would not fit
# on a command line.
mergeFiles() {
    survey files "$1" > "$work/.slices"
    [ ! -s "$work/.slices" ] || "$merge" "$2" --slices-from "$work/.slices"
    rm -f "$work/.slices"
}

mergeFiles events.bin "$work/events.bin"

# The tree files: each file that a slice wrote a record beside, other than the event file. Only the tasks' folders
# count: a folder kept beside them under another name (slice-0003.first-try) is no slice of the array.
(cd "$slicesDir" && find . -mindepth 2 -name '*.slice' ! -path './slice-*/events.bin.slice') |
    sed -n 's|^\./slice-[0-9][0-9]*/\(.*\)\.slice$|\1|p' | sort -u > "$work/.tree-files"
while IFS= read -r treeFile; do
    mergeFiles "$treeFile" "$work/$(basename "$treeFile")"
done < "$work/.tree-files"
rm -f "$work/.tree-files"

survey paths stdout.txt | xargs -d '\n' cat > "$work/stdout.txt"
# mktemp made the folder for this user alone; merged/ is open as any folder this user makes (the umask's mode).
chmod "$(umask -S)" "$work"
# -T: a folder of that name made meanwhile is never entered (an empty one is replaced, any other refused).
mv -T "$work" "$mergedDir"
trap - EXIT
