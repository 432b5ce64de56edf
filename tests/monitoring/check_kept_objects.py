"""Checks with h5py that a tree file after saves with "UPDATE" keeps everything of the file before them but the saved
trees: the user block's bytes, every attribute, every dataset's values and storage, every link (hard, soft, external),
which names share one object, the objects that references point to, and dimension scales.
    check_kept_objects.py BEFORE AFTER TREE..."""

import sys

import h5py
import numpy


def describe(f, skipped):
    """Every object and link of the file, by path, in a form that compares equal when they are kept."""
    found = {}

    def value(v):
        """The value with every reference replaced by the path of the object it points to."""
        if isinstance(v, h5py.Reference):
            return ("reference", f[v].name if v else None)
        if isinstance(v, numpy.void) or isinstance(v, tuple):
            return tuple(value(item) for item in v)
        if isinstance(v, numpy.ndarray) and (v.dtype.kind in "OV"):
            return [value(item) for item in v]
        if isinstance(v, numpy.ndarray):
            return (v.dtype.str, v.tolist())
        return repr(v)

    def attributes(obj):
        return {name: value(obj.attrs[name]) for name in sorted(obj.attrs)}

    def visit(group, path):
        for name in group:
            child_path = path + "/" + name
            if child_path.lstrip("/") in skipped:
                continue
            link = group.get(name, getlink=True)
            if isinstance(link, h5py.SoftLink):
                found[child_path] = ("soft link", link.path)
                continue
            if isinstance(link, h5py.ExternalLink):
                found[child_path] = ("external link", link.filename, link.path)
                continue
            obj = group[name]
            # Names that share an object have the same address.
            address = h5py.h5o.get_info(obj.id).addr
            if isinstance(obj, h5py.Group):
                found[child_path] = ("group", address, attributes(obj))
                visit(obj, child_path)
            else:
                found[child_path] = ("dataset", address, obj.dtype.str, obj.shape, obj.chunks, obj.compression,
                                     value(obj[...]), attributes(obj),
                                     [[scale.name for scale in dim.values()] for dim in obj.dims])

    found["/"] = ("root", attributes(f))
    visit(f, "")
    return found


def main(before_path, after_path, trees):
    failures = []
    with open(before_path, "rb") as before, open(after_path, "rb") as after:
        with h5py.File(before_path, "r") as f:
            block_size = f.userblock_size
        if before.read(block_size) != after.read(block_size):
            failures.append("the user block differs")

    with h5py.File(before_path, "r") as before, h5py.File(after_path, "r") as after:
        if before.userblock_size != after.userblock_size:
            failures.append("user block of %d bytes, not %d" % (after.userblock_size, before.userblock_size))
        kept_before, kept_after = describe(before, trees), describe(after, trees)
        for path in sorted(set(kept_before) | set(kept_after)):
            if kept_before.get(path) != kept_after.get(path):
                failures.append("%s: %r became %r" % (path, kept_before.get(path), kept_after.get(path)))
        for tree in trees:
            if "entries" not in after[tree].attrs:
                failures.append("tree %s has no entries" % tree)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
