"""The PLC's serial port as the system offers it: found by the system's own port listing, and
reported busy while another program holds it, the service going on once the port is free."""

import contextlib
import os
import shutil
import subprocess
import sys
import time

import pytest

from plc_sim import PlcSimulator
from systems import TARGET

HOLDER_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "port_holder.c")

# Another program with the port on Linux, as a second service would hold it: the port's lock.
LINUX_HOLDER = """import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


def relayed(ws, line, timeout=15.0):
    """Reads the log relay's messages until the PLC's line comes; empty lines may come first."""
    deadline = time.monotonic() + timeout
    while True:
        got = ws.recv(timeout=max(deadline - time.monotonic(), 0.1))
        if got == b"lgdr" + line.encode():
            return
        assert got == b"lgdr", got


@pytest.mark.skipif(not TARGET.is_windows,
                    reason="the Linux port listing reads /sys/class/tty, where no "
                           "pseudo-terminal appears")
def test_the_system_port_listing_finds_the_plc(tmp_path, make_service, monkeypatch):
    monkeypatch.delenv("PLC_COMPANION_PORTS", raising=False)
    with PlcSimulator(tmp_path) as plc, TARGET.offered_port(plc, listed=True):
        plc.queue_log("listed")
        svc = make_service()
        with svc.ws("/monitor") as ws:
            ws.send("lgsq")
            assert ws.recv() == b"lgsr"
            relayed(ws, "listed")
            ws.send("lgeq")
        # The first port of the listing, ahead of any port Wine gives the host's devices.
        assert svc.stdout.wait_for("Found port:") == "Found port: COM1"
        svc.stop()


def finish(holder):
    if holder.poll() is None:
        holder.kill()
    holder.wait(10)


@contextlib.contextmanager
def held_on_linux(plc, tmp_path):
    holder = subprocess.Popen([sys.executable, "-c", LINUX_HOLDER, plc.path],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        assert holder.stdout.readline() == b"held\n"

        def release():
            holder.stdin.close()
            holder.wait(10)

        yield plc.path, release
    finally:
        finish(holder)


@contextlib.contextmanager
def held_on_windows(plc, tmp_path):
    # Wine applies share modes to files and folders and never to a device, so that the port a
    # program holds without sharing opens again. Here the port is a file while another program
    # holds it without sharing, as Windows itself refuses a held port; handed back, it is the
    # PLC's line again.
    compiler = shutil.which("x86_64-w64-mingw32-gcc")
    if compiler is None:
        pytest.fail("x86_64-w64-mingw32-gcc, which builds the Windows service, is missing")
    program = str(tmp_path / "port_holder.exe")
    subprocess.run([compiler, "-O1", "-o", program, HOLDER_SOURCE], check=True)
    held = tmp_path / "held-port"
    held.write_bytes(b"")
    with TARGET.port_slot() as (name, link):
        os.symlink(held, link)
        holder = subprocess.Popen(TARGET.command(program) + [name], env=TARGET.wine_env(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        try:
            assert holder.stdout.readline().rstrip(b"\r\n") == b"held"

            def release():
                os.unlink(link)
                os.symlink(os.ttyname(plc.slave), link)
                holder.stdin.close()
                holder.wait(10)

            yield name, release
        finally:
            finish(holder)


def test_a_port_another_program_holds_is_busy_and_the_service_goes_on(plc, tmp_path,
                                                                       make_service):
    held = held_on_windows if TARGET.is_windows else held_on_linux
    with held(plc, tmp_path) as (port, release):
        svc = make_service(env={"PLC_COMPANION_PORTS": port})
        with svc.ws("/monitor") as ws:
            ws.send("lgsq")
            assert ws.recv() == b"lgsr"
            # Each attempt of the relay says why it cannot have the port.
            line = svc.stdout.wait_for(lambda l: "busy" in l.lower())
            assert port in line, line
            assert plc.requests == []
            with svc.ws("/downloader") as other:
                other.send("dl")
                assert other.recv() == b"starng"
            # Once the port is free the relay has it, and the PLC's lines come.
            plc.queue_log("free again")
            release()
            relayed(ws, "free again")
            ws.send("lgeq")
        assert svc.alive()
