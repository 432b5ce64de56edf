#!/bin/sh
# Measures brellis-merge-slices on two tree slices of 1.5 million entries each (an int and a vector of five floats per
# entry, made with h5py, each with its slice record): wall time and peak resident memory (GNU time, the largest of the
# merge and its tree-file programs). docs/performance.md, "Merging slices", gives the figures.
# Usage: measure-slice-merge.sh BRELLIS_MERGE_SLICES [ENTRIES_PER_SLICE]
set -eu
merger=$1
entries=${2:-1500000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for slice in 0 1; do
    /usr/bin/python3 - "$work/slice-$slice.h5" "$entries" "$((slice * entries))" <<'PYTHON'
import hashlib, sys
import h5py, numpy as np
name, n, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with h5py.File(name, "w") as f:
    tree = f.create_group("ClusterTree")
    tree.attrs["entries"] = np.uint64(n)
    tree.create_dataset("nClusters", data=np.arange(n, dtype=np.int32), chunks=True, maxshape=(None,))
    energies = tree.create_dataset("clusterEnergies", (n,), dtype=h5py.vlen_dtype(np.float32), chunks=True, maxshape=(None,))
    for start in range(0, n, 100000):
        energies[start:start + 100000] = [np.full(5, i, dtype=np.float32) for i in range(start, min(n, start + 100000))]
data = open(name, "rb").read()
with open(name + ".slice", "w") as record:
    record.write("brellis-run slice record 1\nconfiguration-sha256 measured\ninput generated\nfirst-event %d\nevents %d\n"
                 "end-of-input no\noutcome complete\nfile-bytes %d\nfile-sha256 %s\n"
                 % (first, n, len(data), hashlib.sha256(data).hexdigest()))
PYTHON
done

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -f "%e s, peak %M kB" "$merger" "$work/merged.h5" "$work/slice-0.h5" "$work/slice-1.h5"
ls -l "$work/slice-0.h5" "$work/merged.h5" | awk '{print $5, $9}'
