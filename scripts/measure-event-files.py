#!/usr/bin/env python3
"""Measures event files through brellis-run: one event of N custom hits written and read back, binary and XML.

Each case runs in a fresh process, as a user's run does, and is repeated; the medians are shown. Writing is timed as
the run that makes the hits and writes them, less the same run without --write-events; reading as the run that reads
the file (no algorithms), less a run of no algorithms and no input. Peak memory is the process's peak resident set
(ru_maxrss). The base is the run that makes the same hits without writing them: what the framework itself holds.
Last, the peak memory of reading two small XML events with a long gap of white space, or a comment, between them.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024.0 * 1024.0


def run(command, cwd):
    """Runs the command; gives (CPU seconds, seconds on the clock, peak resident MiB)."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    stderr = process.stderr.read().decode(errors="replace")
    process.stderr.close()

    if process.returncode != 0:
        sys.exit("measure-event-files: " + " ".join(command) + " failed (" + str(process.returncode) + "): " + stderr)

    return usage.ru_utime + usage.ru_stime, seconds, usage.ru_maxrss * 1024.0 / MIB


def medians(command, cwd, runs):
    results = [run(command, cwd) for _ in range(runs)]
    return tuple(statistics.median(r[i] for r in results) for i in range(3))


def measure_gaps(program, folder, no_algorithms, arguments):
    """The peak memory of reading two small XML events with a long gap between them: white space, or a comment."""
    small = os.path.join(folder, "small-events.xml")
    make_small = os.path.join(folder, "make-small.xml")

    with open(make_small, "w") as file:
        file.write("<kestova><IsMonitoringEnabled>false</IsMonitoringEnabled>"
                   "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>100</NCaloHitsToMake>"
                   "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>\n")

    run([program, "--config", make_small, "--events", "2", "--write-events", small], folder)
    _, _, plain_mib = medians([program, "--config", no_algorithms, "--input", small], folder, arguments.runs)
    text = open(small, "rb").read()
    split = text.index(b"</Event>\n") + len(b"</Event>\n")
    print()
    print("Two events of 100 hits with a gap of %d MiB between them, read through brellis-run (medians of %d runs): "
          "%.1f MiB peak without the gap" % (arguments.gap_mib, arguments.runs, plain_mib))
    print()
    print("| gap | peak RSS MiB | above the file without the gap MiB |")
    print("|---|---:|---:|")
    chunk = b" " * (1 << 20)

    for kind, opening, closing in (("white space", b"", b""), ("comment", b"<!--", b"-->")):
        gapped = os.path.join(folder, "gapped-events.xml")

        with open(gapped, "wb") as file:
            file.write(text[:split] + opening)

            for _ in range(arguments.gap_mib):
                file.write(chunk)

            file.write(closing + text[split:])

        _, _, mib = medians([program, "--config", no_algorithms, "--input", gapped], folder, arguments.runs)
        print("| %s | %.1f | %.1f |" % (kind, mib, mib - plain_mib))
        os.remove(gapped)

    os.remove(small)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("brellis_run", help="the brellis-run program")
    parser.add_argument("--hits", type=int, default=1000000, help="hits of the event (default 10^6)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each case (default 5)")
    parser.add_argument("--folder", help="where the files go (default: a new temporary folder)")
    parser.add_argument("--formats", default="binary,XML", help="the formats measured (default binary,XML)")
    parser.add_argument("--gap-mib", type=int, default=400,
                        help="MiB of white space, and of comment, between two XML events read (default 400; 0: none)")
    arguments = parser.parse_args()

    folder = arguments.folder or tempfile.mkdtemp(prefix="brellis-event-files-")
    os.makedirs(folder, exist_ok=True)
    program = os.path.abspath(arguments.brellis_run)
    make_hits = os.path.join(folder, "make-hits.xml")
    no_algorithms = os.path.join(folder, "no-algorithms.xml")

    with open(make_hits, "w") as file:
        file.write("<kestova><IsMonitoringEnabled>false</IsMonitoringEnabled>"
                   "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>%d</NCaloHitsToMake>"
                   "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>\n" % arguments.hits)

    with open(no_algorithms, "w") as file:
        file.write("<kestova><IsMonitoringEnabled>false</IsMonitoringEnabled></kestova>\n")

    base_cpu, base_clock, base_mib = medians([program, "--config", make_hits, "--events", "1"], folder, arguments.runs)
    empty_cpu, empty_clock, empty_mib = medians([program, "--config", no_algorithms, "--events", "1"], folder,
                                                arguments.runs)

    print("One event of %d custom hits through brellis-run, medians of %d runs; load before: %s" %
          (arguments.hits, arguments.runs, open("/proc/loadavg").read().split()[0:3]))
    print()
    print("| format | direction | file MB | MB/s (CPU) | MB/s (clock) | peak RSS MiB | base MiB | above base MiB | target |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---|")
    binary_peaks = {}

    for kind, suffix in (("binary", ".bin"), ("XML", ".xml")):
        if kind not in arguments.formats.split(","):
            continue

        events = os.path.join(folder, "events" + suffix)
        write_cpu, write_clock, write_mib = medians(
            [program, "--config", make_hits, "--events", "1", "--write-events", events], folder, arguments.runs)
        megabytes = os.path.getsize(events) / 1e6
        read_cpu, read_clock, read_mib = medians([program, "--config", no_algorithms, "--input", events], folder,
                                                 arguments.runs)

        for direction, cpu, clock, mib in (("write", write_cpu - base_cpu, write_clock - base_clock, write_mib),
                                           ("read", read_cpu - empty_cpu, read_clock - empty_clock, read_mib)):
            rate = megabytes / max(cpu, 1e-9)
            clock_rate = megabytes / max(clock, 1e-9)

            if kind == "binary":
                binary_peaks[direction] = mib
                met = rate >= 300 and mib - base_mib <= 64
            else:
                met = rate >= (100 if direction == "write" else 60) and \
                    (direction not in binary_peaks or mib <= 1.5 * binary_peaks[direction])

            print("| %s | %s | %.1f | %.0f | %.0f | %.1f | %.1f | %.1f | %s |" %
                  (kind, direction, megabytes, rate, clock_rate, mib, base_mib, mib - base_mib, "met" if met else "MISSED"))

        os.remove(events)

    if "XML" in arguments.formats.split(",") and arguments.gap_mib > 0:
        measure_gaps(program, folder, no_algorithms, arguments)

    print()
    print("base: the run that makes the hits without writing them, %.2f s CPU (%.2f s on the clock); a run of no "
          "algorithms: %.2f s CPU, %.1f MiB" % (base_cpu, base_clock, empty_cpu, empty_mib))
    print("load after: %s" % open("/proc/loadavg").read().split()[0:3])

    if not arguments.folder:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
