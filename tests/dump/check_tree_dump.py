"""Compares brellis-dump --json --entries all of a tree file with what h5py reads from the file itself:
    check_tree_dump.py TREE_FILE DUMP_JSON
Every group of the file with an "entries" attribute is a tree: the dump must list each of them, with its entry count,
its variables in the order of their names, and each entry's values (floats compared as the file's own type, NaN equal to
NaN)."""

import json
import sys

import h5py
import numpy


def main(tree_file, dump_file):
    with open(dump_file, encoding="utf-8") as stream:
        dump = json.load(stream)

    failures = []

    with h5py.File(tree_file, "r") as f:
        trees = sorted(name for name, group in f.items() if isinstance(group, h5py.Group) and "entries" in group.attrs)
        dumped = {tree["tree"]: tree for tree in dump["trees"]}

        if sorted(dumped) != trees:
            failures.append(f"trees {sorted(dumped)}, not {trees}")

        for name in trees:
            group, tree = f[name], dumped.get(name)

            if tree is None:
                continue

            if tree["nEntries"] != int(group.attrs["entries"]):
                failures.append(f"{name}: {tree['nEntries']} entries, not {int(group.attrs['entries'])}")

            variables = sorted(group.keys())

            if [variable["name"] for variable in tree["variables"]] != variables:
                failures.append(f"{name}: variables {[v['name'] for v in tree['variables']]}, not {variables}")

            if len(tree["entries"]) != int(group.attrs["entries"]):
                failures.append(f"{name}: {len(tree['entries'])} entries shown of {int(group.attrs['entries'])}")

            for entry in tree["entries"]:
                for variable in variables:
                    wanted = numpy.asarray(group[variable][entry["index"]])
                    # A value that is not finite is a string in JSON ("NaN", "Infinity"), which numpy reads as it.
                    shown = numpy.asarray(entry[variable], dtype=wanted.dtype)

                    if not numpy.array_equal(shown, wanted, equal_nan=(wanted.dtype.kind == "f")):
                        failures.append(f"{name}[{entry['index']}].{variable}: {entry[variable]}, not {wanted.tolist()}")

    for failure in failures:
        print(failure)

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
