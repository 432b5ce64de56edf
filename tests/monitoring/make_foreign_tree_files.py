"""Writes, with h5py, files that users keep beside their trees, into the folder given:
foreign.h5: a 512-byte user block, root attributes, object references, dimension scales, hard links sharing one
            dataset, a soft link, an external link, nested groups, a chunked gzip dataset, and a tree "T";
nested.h5:  the newest file format (libver="latest") with a chunked gzip dataset in two nested groups."""

import os
import sys

import h5py
import numpy


def write_foreign(path):
    with h5py.File(path, "w", userblock_size=512) as f:
        f.attrs["run"] = 4711
        f.attrs["detector"] = "barrel calorimeter"
        f.attrs["gains"] = numpy.arange(5, dtype="f8") * 0.5
        calibration = f.create_group("calibration")
        constants = calibration.create_dataset("constants", data=numpy.arange(100, dtype="f4"), chunks=(10,),
                                               compression="gzip")
        constants.attrs["unit"] = "GeV"
        f["shared"] = constants  # a second hard link to the same dataset
        calibration["alias"] = h5py.SoftLink("/calibration/constants")
        f["elsewhere"] = h5py.ExternalLink("other.h5", "/data")
        x = f.create_dataset("x", data=numpy.linspace(0., 1., 8))
        x.make_scale("x")
        y = f.create_dataset("y", data=numpy.arange(8, dtype="i4") * 2)
        y.dims[0].attach_scale(x)
        references = f.create_dataset("references", (2,), dtype=h5py.ref_dtype)
        references[0] = constants.ref
        references[1] = calibration.ref
        f.attrs["calibration_ref"] = calibration.ref
        tree = f.create_group("T")
        tree.attrs["entries"] = numpy.uint64(1)
        tree.create_dataset("old", data=numpy.array([7], dtype="i4"))

    with open(path, "r+b") as f:
        f.write(b"user block: detector conditions of run 4711\n")


def write_nested(path):
    with h5py.File(path, "w", libver="latest") as f:
        inner = f.create_group("outer").create_group("inner")
        inner.create_dataset("values", data=numpy.arange(1000, dtype="f8"), chunks=(100,), compression="gzip")


if __name__ == "__main__":
    folder = sys.argv[1]
    write_foreign(os.path.join(folder, "foreign.h5"))
    write_nested(os.path.join(folder, "nested.h5"))
