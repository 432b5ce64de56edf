#!/bin/sh
# The renames that give output files their names, watched with strace: the event file's rename is followed by a sync
# of its folder (so that the new name outlives a power cut as the content does), and each file of a monitoring folder
# has its line in the folder's record .brellis-run-files before it takes its name (so that a run killed between the
# two leaves no file of its own that the next run does not know as such). Skipped (exit code 77) where strace cannot
# trace.
run=$1
folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
strace -f -o /dev/null true 2>/dev/null || exit 77
failed=0

printf '%s\n' '<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>out</MonitoringOutputDirectory>' \
    '<algorithm type="CreateAdditionalCaloHits"><NCaloHitsToMake>4</NCaloHitsToMake><SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>' \
    '<algorithm type="DisplayLists"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm></kestova>' > drawing.xml
# LeakSanitizer cannot run under a tracer; a sanitizer build's leak check is left to the other tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -y -s 512 -e trace=write,rename,renameat,renameat2,fsync,fdatasync -o trace.log \
    "$run" --config drawing.xml --events 5 --write-events events.bin >/dev/null 2>stderr || {
    echo "the run failed:"; cat stderr; exit 1
}

# strace -y shows each descriptor with its path.
if ! awk -v folder="<$(pwd -P)>" '/rename.*"events\.bin"/ { renamed = 1; next }
        renamed && /fsync\(/ && index($0, folder) { synced = 1 }
        END { exit !(renamed && synced) }' trace.log; then
    echo "FAILED: no sync of the folder after the rename that gives events.bin its name"
    failed=1
fi

if ! awk '/write\([0-9]+<[^>]*\/out\/\.brellis-run-files>/ {
            line = $0
            while (match(line, /(event_[0-9_]+\.html|index\.html|phoenix-events\.json)/)) {
                recorded[substr(line, RSTART, RLENGTH)] = 1; line = substr(line, RSTART + RLENGTH)
            }
        }
        /rename\(.*, "out\/[^".]/ {
            match($0, /, "out\/[^"]*"/); name = substr($0, RSTART + 7, RLENGTH - 8); renames++
            if (!(name in recorded)) { print "FAILED: out/" name " took its name before the record named it"; bad = 1 }
        }
        END { exit bad || (renames < 7) }' trace.log; then
    echo "FAILED: not every file of the monitoring folder was recorded before its rename"
    failed=1
fi

[ "$failed" -eq 0 ] || { grep -E 'rename|brellis-run-files' trace.log; exit 1; }
