#!/bin/sh
# The speed-up of brellis-run --threads: the shipped default chain at 10^4 hits per event (its engines seeded per
# event; monitoring on: printed lists, a picture per event, the Phoenix file, the tree) and the same chain with
# monitoring off and without its display (the reconstruction alone), over 200 events at 1, 2, 4 and 8 threads. For
# each: the wall time, the speed-up over one thread, the peak resident memory, and, as the machine's own measure of
# what N cores give at that moment, the wall time of the same events as N one-thread processes side by side (slices,
# --skip). The machine's load is printed before and after: on a shared machine the figures hold for that load only.
# Usage: benchmark-threads.sh [BUILD_DIR] (default build-bench); BRELLIS_THREAD_EVENTS changes the number of events.
set -eu
cd "$(dirname "$0")/.."
program=$(cd "${1:-build-bench}" && pwd)/client/brellis-run
nEvents=${BRELLIS_THREAD_EVENTS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -e 's|<kestova>|<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>|' \
    -e 's|<NCaloHitsToMake>300</NCaloHitsToMake>|<NCaloHitsToMake>10000</NCaloHitsToMake>|' config/default.xml > "$work/default.xml"
python3 - "$work/default.xml" "$work/reconstruction.xml" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read().replace("<IsMonitoringEnabled>true<", "<IsMonitoringEnabled>false<")
open(sys.argv[2], "w").write(re.sub(r'<algorithm type="DisplayLists">.*?</algorithm>', "", text, flags=re.S))
PYTHON

now() { date +%s.%N; }

echo "load before: $(uptime)"
echo
echo "| chain | threads | wall (s) | speed-up | speed-up / threads | peak memory (MB) | peak / one-thread peak | N processes (s) |"
echo "|---|---|---|---|---|---|---|---|"

for chain in default reconstruction; do
    for nThreads in 1 2 4 8; do
        folder=$work/$chain-$nThreads
        mkdir -p "$folder"
        (cd "$folder" && /usr/bin/time -f "%e %M" -o time.txt "$program" --config "$work/$chain.xml" --events "$nEvents" \
            --threads "$nThreads" > /dev/null 2>&1)
        read -r wall peak < "$folder/time.txt"
        rm -rf "$folder"

        # The same events as slices in one-thread processes at the same time.
        mkdir -p "$folder"
        start=$(now)
        perSlice=$((nEvents / nThreads))

        for slice in $(seq 0 $((nThreads - 1))); do
            mkdir -p "$folder/$slice"
            (cd "$folder/$slice" && "$program" --config "$work/$chain.xml" --skip $((slice * perSlice)) --events "$perSlice" > /dev/null 2>&1) &
        done

        wait
        processes=$(echo "$(now) - $start" | bc)
        rm -rf "$folder"

        [ "$nThreads" -gt 1 ] || { wall1=$wall; peak1=$peak; }
        echo "| $chain | $nThreads | $wall | $(echo "scale=2; $wall1 / $wall" | bc) | $(echo "scale=2; $wall1 / $wall / $nThreads" | bc) |" \
            "$(echo "scale=1; $peak / 1024" | bc) | $(echo "scale=2; $peak / $peak1" | bc) | $(printf '%.2f' "$processes") |"
    done
done

echo
echo "load after: $(uptime)"
