#!/bin/sh
# Runs docs/scaling.md's job array and merge on a real one-node Slurm cluster that it starts for the test alone: munged
# with a key of its own, slurmctld and slurmd from a temporary folder, on 127.0.0.1 and free ports. The slices of an
# input file (the last task past its end) merged give the outputs of a one-process run: the event file byte for byte,
# the tree's values (read with h5py), the printed lines with addresses masked. A task that fails makes the merge job
# fail, naming the task and its log, with nothing merged. Every daemon is stopped by its process id however the test
# ends. Skipped (77) where it cannot run as root, as slurmd must.
# Usage: check-slurm-cluster.sh BRELLIS_RUN BRELLIS_MERGE_SLICES SOURCE_DIR
set -eu
program=$1
merger=$2
source=$3

[ "$(id -u)" -eq 0 ] || { echo "skipped: slurmd runs jobs as root only"; exit 77; }

scratch=$(mktemp -d)
pids=""
stopDaemons() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap stopDaemons EXIT
trap 'exit 1' INT TERM
chmod 755 "$scratch"
cd "$scratch"

# Should this shell be killed outright (a ctest time-out), a watcher stops the daemons whose ids it was told.
testShell=$$
(
    while kill -0 "$testShell" 2>/dev/null; do sleep 1; done
    [ -f "$scratch/daemons" ] && kill $(cat "$scratch/daemons") 2>/dev/null
    sleep 1
    rm -rf "$scratch"
) </dev/null >/dev/null 2>&1 &
started() { pids="$pids $1"; echo "$pids" > daemons; }

fail() {
    echo "FAIL: $*"
    for log in slurmctld.log slurmd.log munged.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
waitFor() {
    limit=$1
    shift
    for _ in $(seq 1 $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

freePort() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# munge: a key of this test's own, its socket in a folder that the job steps may enter.
mkdir -m 755 munge
mkdir -m 700 munge-state
dd if=/dev/urandom of=munge-state/munge.key bs=1024 count=1 2>/dev/null
chmod 400 munge-state/munge.key
munged --foreground --force --key-file="$scratch/munge-state/munge.key" --socket="$scratch/munge/munge.socket" \
    --pid-file="$scratch/munge-state/munged.pid" --seed-file="$scratch/munge-state/munged.seed" \
    --log-file="$scratch/munged.log" 2>/dev/null &
started $!
waitFor 10 test -S munge/munge.socket || fail "munged did not start"

mkdir state spool
cat > slurm.conf <<CONF
ClusterName=brellis-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(freePort)
SlurmdPort=$(freePort)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$scratch/munge/munge.socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
NodeName=brellis-node NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=16 State=UNKNOWN
PartitionName=test Nodes=brellis-node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$scratch/slurm.conf"

slurmctld -D -i >/dev/null 2>&1 &
started $!
slurmd -D -N brellis-node >/dev/null 2>&1 &
started $!
nodeIsIdle() { [ "$(sinfo -h -n brellis-node -o %T)" = idle ]; }
waitFor 30 nodeIsIdle || fail "the node did not become idle"

# Waits for a job to leave the queue; its state and exit code from scontrol.
waitForJob() {
    jobIsDone() { [ -z "$(squeue -h -j "$1" 2>/dev/null)" ]; }
    waitFor 90 jobIsDone "$1" || fail "job $1 did not end: $(squeue -j "$1")"
    scontrol show job "$1" | tr ' ' '\n' | sed -n 's/^\(JobState\|ExitCode\)=//p' | tr '\n' ' '
}

# The input: seven events, the whole run over them in one process, and the same input cut inside its fifth event.
sed 's|<kestova>|<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>|' "$source/config/default.xml" > seeded.xml
mkdir whole input
(cd input && "$program" --config ../seeded.xml --events 7 --write-events input.bin >/dev/null 2>&1 &&
    "$program" --config ../seeded.xml --events 4 --write-events four.bin >/dev/null 2>&1) || fail "making the input"
head -c $(($(wc -c < input/four.bin) + 40)) input/input.bin > input/cut.bin
(cd whole && "$program" --config ../seeded.xml --input ../input/input.bin --write-events events.bin > stdout.txt 2>/dev/null) ||
    fail "the whole run"

# docs/scaling.md's two sbatch lines, with a relative BRELLIS_RUN; five tasks of two events, the last past the end.
mkdir bin
ln -s "$program" bin/brellis-run
submit() {
    array=$(sbatch --parsable --array=0-$1 --cpus-per-task=4 \
        --export=ALL,CONFIG=seeded.xml,EVENTS_PER_SLICE=2,INPUT=$2,BRELLIS_RUN=bin/brellis-run,SLICES_DIR=$3 \
        "$source/scripts/slurm/run-slice.sh")
    sbatch --parsable --dependency=afterany:"$array" \
        --export=ALL,BRELLIS_MERGE_SLICES="$merger",SLICES_DIR=$3,MERGED_DIR=$4 "$source/scripts/slurm/merge-slices.sh"
}
merge=$(submit 4 input/input.bin slices merged)
failedMerge=$(submit 2 input/cut.bin cut-slices cut-merged)

outcome=$(waitForJob "$merge")
[ "$outcome" = "COMPLETED 0:0 " ] || { cat slurm-*; fail "the merge job ended $outcome"; }
cmp whole/events.bin merged/events.bin || fail "the merged event file differs from the whole run's"
mask() { sed -E 's/0x[0-9a-f]+/0x?/g' "$1"; }
[ "$(mask whole/stdout.txt)" = "$(mask merged/stdout.txt)" ] || fail "the printed lines differ from the whole run's"
/usr/bin/python3 - <<'PYTHON' || fail "the merged tree differs from the whole run's"
import h5py
with h5py.File("whole/brellis-output/brellis-trees.h5", "r") as whole, h5py.File("merged/brellis-trees.h5", "r") as merged:
    assert list(whole) == list(merged) == ["ClusterTree"], (list(whole), list(merged))
    assert whole["ClusterTree"].attrs["entries"] == merged["ClusterTree"].attrs["entries"] == 7
    for variable in whole["ClusterTree"]:
        values = [[list(v) if hasattr(v, "__len__") else v for v in tree["ClusterTree"][variable][:]] for tree in (whole, merged)]
        assert values[0] == values[1], variable
PYTHON

# Task 2 of the cut input stops at the cut: the merge fails, naming it and its log, and merges nothing.
outcome=$(waitForJob "$failedMerge")
[ "$outcome" = "FAILED 1:0 " ] || fail "the merge after a failed task ended $outcome"
grep -q "merge-slices.sh: task 2 failed: exit code 4 .*; see $scratch/slurm-[0-9]*_2.out and cut-slices/slice-0002/stdout.txt" \
    slurm-"$failedMerge"-merge.out || { cat slurm-"$failedMerge"-merge.out; fail "the merge does not name the failed task"; }
[ ! -e cut-merged ] || fail "the failed merge left cut-merged"
echo "ok"
