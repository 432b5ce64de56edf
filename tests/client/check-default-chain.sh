#!/bin/sh
# Runs the shipped default configuration (the complete example chain) in a scratch folder and checks what it makes:
# six count lines per event, one picture per event, one Phoenix file of every event, and a tree with one entry per event.
# Usage: check-default-chain.sh BRELLIS_RUN
set -eu
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

nEvents=3
"$program" --events $nEvents > stdout.txt 2> stderr.txt || { echo "exit code $?"; cat stderr.txt; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }

nCountLines=$(grep -c -E '^---[0-9]+ (calo hits|tracks|mc particles|clusters|vertices|pfos) in current list $' stdout.txt)
[ "$nCountLines" -eq $((6 * nEvents)) ] || fail "$nCountLines count lines, expected $((6 * nEvents))"
[ "$(grep -c -E '^------Cluster 0x[0-9a-f]+, nHits: [0-9]+$' stdout.txt)" -gt 0 ] || fail "no cluster lines"
[ "$(grep -c -E '^------ExampleCaloHit 0x[0-9a-f]+, additional property: ExampleAdditionalProperty$' stdout.txt)" -gt 0 ] ||
    fail "no custom hit lines"

for iEvent in $(seq 0 $((nEvents - 1))); do
    [ -s "brellis-output/event_$iEvent.html" ] || fail "no picture for event $iEvent"
done
/usr/bin/python3 -c 'import json, sys; events = json.load(open("brellis-output/phoenix-events.json"))
assert list(events) == ["Event %d" % n for n in range(int(sys.argv[1]))], list(events)' $nEvents || fail "Phoenix file"

# The tree holds one entry per event, each with as many energies as the event had clusters.
expected=$(grep -E '^---[0-9]+ clusters in current list $' stdout.txt | sed -E 's/^---([0-9]+).*/\1/' | tr '\n' ' ')
/usr/bin/python3 - "$expected" <<'PYTHON' || fail "tree file"
import sys
import h5py
expected = [int(n) for n in sys.argv[1].split()]
with h5py.File("brellis-output/brellis-trees.h5", "r") as f:
    tree = f["ClusterTree"]
    counts = [int(n) for n in tree["nClusters"][:]]
    lengths = [len(energies) for energies in tree["clusterEnergies"]]
assert counts == expected, (counts, expected)
assert lengths == expected, (lengths, expected)
PYTHON
echo "ok"
