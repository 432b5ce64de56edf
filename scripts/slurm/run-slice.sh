#!/bin/sh
# One slice of a brellis-run run, as one task of a Slurm job array: task i processes the events
# i * EVENTS_PER_SLICE to (i + 1) * EVENTS_PER_SLICE - 1 of the run, in the folder SLICES_DIR/slice-NNNN, with as many
# threads as Slurm gives the task. Submit it with docs/scaling.md's sbatch line; it also runs without Slurm when
# SLURM_ARRAY_TASK_ID is set by hand.
#
# Settings, from the environment (sbatch --export passes them on):
#   CONFIG             the run configuration (required; it must seed its random engines per event when it holds an
#                      algorithm with one)
#   EVENTS_PER_SLICE   events per task (default 100)
#   INPUT              an event file whose events are the input (optional)
#   SLICES_DIR         the folder of the slices' folders (default: slices)
#   BRELLIS_RUN        the program (default: brellis-run on the PATH)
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
folder=$slicesDir/slice-$(printf '%04d' "$task")
mkdir -p "$folder"

set -- --config "$config" --skip $((task * eventsPerSlice)) --events "$eventsPerSlice" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" --write-events events.bin
[ -z "${INPUT:-}" ] || set -- "$@" --input "$(absolute "$INPUT")"

cd "$folder"
exec "$program" "$@" > stdout.txt
