"""Sampling rate with the simulated PLC answering at once, for 1 and for 16 variables.

Each variable of a cycle is followed by a 5 ms pause, so a cycle of n variables takes at least
n x 5 ms: at most about 200 rows per second for one variable and 12.5 for sixteen. The figures
are printed (pytest -s shows them) beside the simulator's own request rate, measured without the
service, to show where the time goes.
"""

import os
import select
import time

import pytest

from plc_sim import build_firmware, monitor_file
from systems import TARGET, request_path

MEASURE_SECONDS = 3.0
# What a variable may cost beyond its pause, and how many measurements may try to show it.
MAX_OVERHEAD_MS = 2.5
if TARGET.is_windows:
    # Under Wine every read and write of the port is a round trip through the Wine server, which
    # Windows itself does not pay: measured at 1.7 ms on a quiet machine and up to 3.6 ms on a
    # busy one.
    MAX_OVERHEAD_MS = 5.0
ATTEMPTS = 3


def simulator_capacity(plc, address, seconds=1.0):
    """Requests per second the simulator answers when asked back to back from the line's far end
    (with the service not attached)."""
    fd = os.open(os.ttyname(plc.slave), os.O_RDWR | os.O_NOCTTY)
    try:
        request = ("$m%X#00" % address).encode()
        count = 0
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            os.write(fd, request)
            # An answer is "$", eight digits, "#" and two checksum digits.
            got = b""
            while len(got) < 12:
                select.select([fd], [], [], 1.0)
                got += os.read(fd, 64)
            count += 1
        return count / seconds
    finally:
        os.close(fd)


def rows_per_second(service, plc, path):
    with service.ws("/monitor") as ws:
        ws.send("strq" + request_path(path))
        assert ws.recv() == b"strr"
        ws.recv(timeout=10)  # the run is under way
        before = len(plc.memory_requests())
        first = len(plc.requests)
        start = time.monotonic()
        rows = 0
        while time.monotonic() - start < MEASURE_SECONDS:
            assert ws.recv(timeout=10).startswith(b"monr")
            rows += 1
        elapsed = time.monotonic() - start
        requests = len(plc.memory_requests()) - before
        with plc.lock:
            asked = plc.request_times[first:]
            answered = plc.answer_times[first:]
        # The next measurement can start only once this run has freed the port.
        mark = len(service.stdout.lines())
        ws.send("stpq")
        service.stdout.wait_for("Monitor done!", timeout=15, start=mark)
    # From an answer leaving the simulator to the next request arriving: the service's share of
    # a variable, its 5 ms pause included.
    gaps = sorted(b - a for a, b in zip(answered, asked[1:]))
    return rows / elapsed, requests / elapsed, gaps[len(gaps) // 2] * 1000.0


def test_sampling_rate(device_service, plc, tmp_path):
    addresses = build_firmware(device_service.temp_dir)
    capacity = simulator_capacity(plc, addresses["v_word_0"])
    figures = {}
    for count in (1, 16):
        path = monitor_file(tmp_path / ("watch%d.yaml" % count),
                            [("v_word_%d" % i, "INT32") for i in range(count)])
        # Other programs on a busy machine stretch every pause of a measurement; the best of a
        # few shows what the service itself costs.
        for _ in range(ATTEMPTS):
            rows, requests, service_ms = rows_per_second(device_service, plc, path)
            cycle_ms = 1000.0 / rows
            overhead_ms = (cycle_ms - count * 5.0) / count
            print("\n%2d variable(s): %.1f rows/s, %.1f requests/s, %.2f ms a cycle, "
                  "%.2f ms a variable beyond its 5 ms pause; the service's part of a variable "
                  "(median, pause included): %.2f ms" % (count, rows, requests, cycle_ms,
                                                        overhead_ms, service_ms))
            if count not in figures or overhead_ms < figures[count][3]:
                figures[count] = (rows, requests, cycle_ms, overhead_ms)
            if overhead_ms < MAX_OVERHEAD_MS:
                break
    print("simulator alone: %.0f requests/s" % capacity)
    # The pauses, not the service, set the pace: what a variable costs beyond its pause is a
    # small part of it, and well within what the simulator itself can answer.
    for count, (rows, requests, cycle_ms, overhead_ms) in figures.items():
        assert overhead_ms < MAX_OVERHEAD_MS, figures
        assert requests < capacity, (figures, capacity)
        assert abs(requests - rows * count) < 0.1 * requests, figures
