#!/bin/sh
# Runs the four fuzz targets side by side, each from its seed corpus, under the project's limits: no input slower than
# 1 s (5 s for the tree-file target), no more than 512 MB, no crash, no leak, no broken property. Prints each target's
# executions and result and exits non-zero, naming the targets, when any of them found something.
#   fuzz/run-fuzzers.sh BUILD_FOLDER SECONDS [WORK_FOLDER]
# BUILD_FOLDER is a build with -DBRELLIS_BUILD_FUZZERS=ON (target fuzzers). The corpus that a run grows, its logs and
# the inputs that failed (crash-*, leak-*, timeout-*, oom-*) are kept in WORK_FOLDER/<target>/, a new temporary
# folder by default.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/run-fuzzers.sh BUILD_FOLDER SECONDS [WORK_FOLDER]}
seconds=${2:?usage: fuzz/run-fuzzers.sh BUILD_FOLDER SECONDS [WORK_FOLDER]}
work=${3:-$(mktemp -d)}
targets="BinaryEventFileFuzzer XmlEventFileFuzzer RunConfigurationFuzzer ExistingTreeFileFuzzer"

maxLength()
{
    case "$1" in
        BinaryEventFileFuzzer) echo 4096 ;;
        XmlEventFileFuzzer) echo 16384 ;;
        RunConfigurationFuzzer) echo 8192 ;;
        ExistingTreeFileFuzzer) echo 20000 ;;
    esac
}

# The tree-file target runs libhdf5 in other processes (the tree-file program, forked checks) that may take 0.5 s each
# before they are stopped, and that libhdf5 may make ask for more memory than the fuzzer's own limit (such a process
# then fails as it would anywhere).
timeoutSeconds()
{
    case "$1" in
        ExistingTreeFileFuzzer) echo 5 ;;
        *) echo 1 ;;
    esac
}

mallocLimit()
{
    case "$1" in
        ExistingTreeFileFuzzer) echo 1048576 ;;
        *) echo 512 ;;
    esac
}

pids=""
for target in $targets; do
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    "$build/fuzz/$target" "$work/$target/corpus" "$here/corpus/$target" -dict="$here/$target.dict" \
        -max_total_time="$seconds" -timeout="$(timeoutSeconds "$target")" -rss_limit_mb=512 -malloc_limit_mb="$(mallocLimit "$target")" -max_len="$(maxLength "$target")" \
        -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" >"$work/$target/log" 2>&1 &
    pids="$pids $!"
done

failed=""
set -- $pids
for target in $targets; do
    wait "$1"
    exitCode=$?
    shift
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")
    seconds_run=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$work/$target/log")
    echo "$target: ${executions:-?} executions in ${seconds_run:-?} s, exit code $exitCode (log: $work/$target/log)"

    if [ "$exitCode" -ne 0 ]; then
        failed="$failed $target"
        grep -E "ERROR|broken property|SUMMARY|Test unit written" "$work/$target/log" | head -20
    fi
done

if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed"
    exit 1
fi
