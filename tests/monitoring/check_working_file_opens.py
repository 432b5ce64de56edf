"""Traces a program that saves trees (strace -f, every process it starts) and checks that no process opens a working
file (".NAME.tmp-XXXXXX") by its name, but to make it: the tree-file program must write the file that the library made
through the descriptor it was handed, so that a link swapped in at that name is never written through.

usage: check_working_file_opens.py TRACE_LOG COMMAND ARGUMENT...; exit code 77 where strace cannot trace here."""

import re
import os
import subprocess
import sys

OPEN = re.compile(r'^(\d+)\s+(open|openat|creat)\((?:AT_FDCWD, |\d+<?[^,]*>?, )?"([^"]*)"(?:, ([A-Z_|]+))?')


def main():
    log, command = sys.argv[1], sys.argv[2:]

    try:
        if subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True).returncode != 0:
            print("strace cannot trace processes here")
            return 77
    except FileNotFoundError:
        print("strace is not installed")
        return 77

    # LeakSanitizer cannot run under a tracer; a sanitizer build's leak check is left to the other tests.
    environment = dict(os.environ)
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,creat", "-o", log] + command, check=True,
                   env=environment)
    opens, byName = 0, []

    with open(log) as trace:
        for line in trace:
            match = OPEN.match(line)

            if not match or not re.search(r"\.tmp-[A-Za-z0-9]{6}$", match.group(3)):
                continue

            opens += 1

            # mkostemp's O_EXCL makes a new file and follows no link; anything else opens whatever is at the name.
            if "O_EXCL" not in (match.group(4) or ""):
                byName.append(line.strip())

    if opens == 0:
        print("the trace shows no working file made: nothing was checked")
        return 1

    for line in byName:
        print("opened by name: " + line)

    return 1 if byName else 0


if __name__ == "__main__":
    sys.exit(main())
