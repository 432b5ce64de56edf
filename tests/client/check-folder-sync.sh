#!/bin/sh
# The event file's rename into place is followed by a sync of its folder, so that the file's new name outlives a power
# cut as its content does. Watched with strace; skipped (exit code 77) where strace cannot trace.
run=$1
folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
strace -f -o /dev/null true 2>/dev/null || exit 77

printf '%s\n' '<kestova><algorithm type="CreateAdditionalCaloHits"><NCaloHitsToMake>4</NCaloHitsToMake><SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>' > generating.xml
# LeakSanitizer cannot run under a tracer; a sanitizer build's leak check is left to the other tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -y -e trace=rename,renameat,renameat2,fsync -o trace.log "$run" --config generating.xml --events 2 --write-events events.bin 2>stderr || {
    echo "the run failed:"; cat stderr; exit 1
}

# strace -y shows each descriptor with its path: the folder's fsync must come after the rename onto events.bin.
if ! awk -v folder="<$(pwd -P)>" '/rename.*"events\.bin"/ { renamed = 1; next }
        renamed && /fsync\(/ && index($0, folder) { synced = 1 }
        END { exit !(renamed && synced) }' trace.log; then
    echo "no sync of the folder after the rename that gives events.bin its name:"
    cat trace.log
    exit 1
fi
