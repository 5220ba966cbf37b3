#!/usr/bin/python3
"""Start-up cost of the local definitions file: how much later the service listens with the file
in its service folder than without it.

    startup_load.py SERVICE DEFS [--rounds N] [--reference COMMAND]

SERVICE is the built plc-companion, DEFS a definitions file. Each round starts the service twice,
in a fresh home folder each time, once with DEFS as its tarvoos-fw.def and once without, and times
from the start of the process to the first connection it accepts on its port. With --reference, a
command run in the same rounds (interleaved) whose output holds "first <ms> ms" (a cold decode of
the same file by the reference encoder) is timed beside it. Prints the median and best of each and
their ratio.
"""

import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HASHPATH = "startup-bench"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listens(port):
    with socket.socket() as s:
        s.settimeout(0.05)
        try:
            s.connect(("127.0.0.1", port))
            return True
        except OSError:
            return False


def time_to_listen(service, defs):
    """Seconds from starting the service to its first accepted connection."""
    home = tempfile.mkdtemp(prefix="plc-startup-")
    try:
        folder = os.path.join(home, HASHPATH, "Temp")
        os.makedirs(folder)
        if defs:
            shutil.copyfile(defs, os.path.join(folder, "tarvoos-fw.def"))
        port = free_port()
        env = dict(os.environ, HOME=home)
        start = time.perf_counter()
        proc = subprocess.Popen(
            [service, "--port", str(port), "--hashpath", HASHPATH],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while not listens(port):
                if proc.poll() is not None:
                    sys.exit("the service ended before it listened")
                if time.perf_counter() - start > 60:
                    sys.exit("the service did not listen within 60 s")
                time.sleep(0.0005)
            return time.perf_counter() - start
        finally:
            proc.terminate()
            proc.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def reference_ms(command):
    out = subprocess.run(command, shell=True, capture_output=True, text=True, check=True).stdout
    found = re.search(r"first ([0-9.]+) ms", out)
    if not found:
        sys.exit("no 'first <ms> ms' in the reference's output: " + out)
    return float(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("service")
    parser.add_argument("defs")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--reference")
    args = parser.parse_args()

    loads, references = [], []
    for _ in range(args.rounds):
        without = time_to_listen(args.service, None)
        with_file = time_to_listen(args.service, args.defs)
        loads.append((with_file - without) * 1000)
        if args.reference:
            references.append(reference_ms(args.reference))

    size = os.path.getsize(args.defs) / 1e6
    print(f"definitions file: {size:.1f} MB, {args.rounds} rounds")
    print(f"service load (listening with the file minus without): "
          f"median {statistics.median(loads):.1f} ms, best {min(loads):.1f} ms")
    if references:
        print(f"reference, first decode in a fresh process: "
              f"median {statistics.median(references):.1f} ms, best {min(references):.1f} ms")
        print(f"ratio service / reference: median "
              f"{statistics.median(loads) / statistics.median(references):.2f}, best "
              f"{min(loads) / min(references):.2f}")


if __name__ == "__main__":
    main()
