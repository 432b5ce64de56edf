#!/bin/sh
# One slice of a brellis-run run, as one task of a Slurm job array: task i processes the events
# i * EVENTS_PER_SLICE to (i + 1) * EVENTS_PER_SLICE - 1 of the run, in the folder SLICES_DIR/slice-NNNN (NNNN the task
# number, zero-padded to four digits at least), with as many threads as Slurm gives the task. Submit it with
# docs/scaling.md's sbatch line; it also runs without Slurm when SLURM_ARRAY_TASK_ID is set by hand.
#
# Settings, from the environment (sbatch --export passes them on); relative paths are taken from the folder the task
# starts in (the one sbatch was called from):
#   CONFIG             the run configuration (required; it must seed its random engines per event when it holds an
#                      algorithm with one)
#   EVENTS_PER_SLICE   events per task (default 100)
#   INPUT              an event file whose events are the input (optional)
#   SLICES_DIR         the folder of the slices' folders (default: slices)
#   BRELLIS_RUN        the program (default: brellis-run on the PATH; a name with a "/" is a path)
#
#SBATCH --job-name=brellis-slice
#SBATCH --cpus-per-task=4
#SBATCH --time=01:00:00
#SBATCH --output=slurm-%A_%a.out
set -eu

: "${CONFIG:?CONFIG must name the run configuration}"
task=${SLURM_ARRAY_TASK_ID:?SLURM_ARRAY_TASK_ID must give the slice (Slurm sets it in a job array)}
eventsPerSlice=${EVENTS_PER_SLICE:-100}
slicesDir=${SLICES_DIR:-slices}
program=${BRELLIS_RUN:-brellis-run}

# The slice runs in a folder of its own, so the paths it is given are made absolute first.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac; }
config=$(absolute "$CONFIG")
case $program in */*) program=$(absolute "$program") ;; esac
folder=$slicesDir/slice-$(printf '%04d' "$task")
mkdir -p "$folder"

# The records of an earlier attempt of this task go first: only this attempt's own may vouch for the folder's files.
find "$folder" -name '*.slice' -type f -exec rm -f {} +

# What merge-slices.sh needs to name this task, and its log, should it fail.
{
    echo "task $task"
    [ -z "${SLURM_ARRAY_TASK_MAX:-}" ] || echo "last-task $SLURM_ARRAY_TASK_MAX"
    [ -z "${SLURM_ARRAY_JOB_ID:-}" ] || echo "job $SLURM_ARRAY_JOB_ID"
    [ -z "${SLURM_ARRAY_JOB_ID:-}" ] || echo "log $(pwd)/slurm-${SLURM_ARRAY_JOB_ID}_$task.out"
} > "$folder/task.txt"

set -- --config "$config" --skip $((task * eventsPerSlice)) --events "$eventsPerSlice" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" --write-events events.bin
[ -z "${INPUT:-}" ] || set -- "$@" --input "$(absolute "$INPUT")"

cd "$folder"
exec "$program" "$@" > stdout.txt
