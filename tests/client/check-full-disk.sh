#!/bin/sh
# A full disk: a small tmpfs, mounted in a mount namespace of the test's own. An event file and tree files that run
# out of space end the run with one line naming the file and the exit code of their kind, keep what was on disk and
# the whole events written, and leave no temporary file. Skipped (exit code 77) where no tmpfs can be mounted.
#   check-full-disk.sh BRELLIS_RUN
set -u
program=$1

if [ -z "${BRELLIS_FULL_DISK_NAMESPACE:-}" ]; then
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: this user may not make a mount namespace"
        exit 77
    fi
    BRELLIS_FULL_DISK_NAMESPACE=1 exec unshare --mount --propagation private sh "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'umount "$scratch/disk" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/disk"

if ! mount -t tmpfs -o size=512k tmpfs "$scratch/disk" 2>/dev/null; then
    echo "skipped: no tmpfs can be mounted here"
    exit 77
fi

cd "$scratch" || exit 1
failures=0

fail()
{
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# expect CASE EXIT_CODE TEXT: the last run ended with that code and one line on stderr, before the run's summary,
# holding the text.
expect()
{
    [ "$exitCode" -eq "$2" ] || fail "$1: exit code $exitCode, not $2"
    awk '/^brellis-run: [0-9]+ events? processed in / { exit } { print }' stderr.txt > stderr-before-summary.txt
    mv stderr-before-summary.txt stderr.txt
    [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "$1: not one line on stderr: $(cat stderr.txt)"
    grep -qF -- "$3" stderr.txt || fail "$1: stderr does not hold \"$3\": $(cat stderr.txt)"
    leftovers=$(ls -A disk | grep -E '\.tmp-|\.lock$')
    [ -z "$leftovers" ] || fail "$1: left behind: $leftovers"
}

cat >generating.xml <<'XML'
<kestova><algorithm type="CreateAdditionalCaloHits"><NCaloHitsToMake>1000</NCaloHitsToMake>
<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>
XML
cat >reading.xml <<'XML'
<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type="AccessLists"/>
<algorithm type="WriteTree"><FileName>disk/trees.h5</FileName><TreeName>T</TreeName></algorithm></kestova>
XML
cat >plain.xml <<'XML'
<kestova><algorithm type="AccessLists"/></kestova>
XML
"$program" --config generating.xml --events 2 --write-events events.bin 2>stderr.txt || fail "the input: $(cat stderr.txt)"

# 1. The event file fills the disk: it ends after its last whole event, under its own name.
"$program" --config generating.xml --events 1000 --write-events disk/events.bin >/dev/null 2>stderr.txt
exitCode=$?
expect "event file" 4 "brellis-run: --write-events: disk/events.bin: event "
"$program" --config plain.xml --input disk/events.bin >/dev/null 2>stderr.txt || fail "the cut event file does not read back whole: $(cat stderr.txt)"
rm disk/events.bin

# 2. An existing tree file too large to be copied beside itself: left as it was, the tree kept beside it.
/usr/bin/python3 -c 'import h5py, numpy; h5py.File("disk/trees.h5", "w")["calibration"] = numpy.zeros(40000)'
cp disk/trees.h5 before.h5
"$program" --config reading.xml --input events.bin >/dev/null 2>stderr.txt
exitCode=$?
expect "tree file too large to copy" 5 "tree \"T\" not saved to file \"disk/trees.h5\": cannot copy the existing file beside it: No space left on device; the file is left as it was; the tree is kept in \"disk/trees.T.h5\" instead"
cmp -s before.h5 disk/trees.h5 || fail "the tree file was changed"

# 3. A disk so full that not even a new tree file can be written.
rm -f disk/trees.h5 disk/trees.T.h5 disk/filler
head -c 600000 /dev/zero >disk/filler 2>/dev/null
"$program" --config reading.xml --input events.bin >/dev/null 2>stderr.txt
exitCode=$?
expect "full disk" 5 "tree \"T\" not saved to file \"disk/trees.h5\": "
[ ! -e disk/trees.h5 ] || fail "a tree file was left on the full disk"

[ "$failures" -eq 0 ] && echo "full-disk checks passed"
exit "$failures"
