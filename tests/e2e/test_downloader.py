"""The firmware flasher over "/downloader" against the simulated boot loader."""

import os
import re
import struct
import time

import pytest

from plc_sim import PACKET, firmware
from systems import request_path


def words(packet, count):
    return struct.unpack_from("<%dI" % count, packet, 0)


@pytest.mark.parametrize("size", [10 * 1024, 512], ids=["10KB", "one-page"])
def test_image_arrives_whole_in_the_packet_layout(device_service, plc, tmp_path, size):
    path, data = firmware(tmp_path, size)
    with device_service.ws("/downloader") as ws:
        ws.send("dllq" + request_path(path))
        assert ws.recv(timeout=30) == b"dllrok"

    pages = (size + 511) // 512
    assert len(plc.flashes) == 1
    flash = plc.flashes[0]
    assert flash["image"][:size] == data
    assert flash["image"][size:] == bytes(len(flash["image"]) - size)

    packets = plc.packets
    assert len(packets) == 3 + 9 * pages + 1
    assert all(len(p) == PACKET for p in packets)
    assert packets[0] == b"\x04" + bytes(63)
    assert packets[1] == b"\x01" + bytes(63)
    zero, one, pages_word, marker, stamp = words(packets[2], 5)
    assert (zero, one, pages_word) == (0, 1, pages + 2)
    assert abs(stamp - (int(time.time()) & 0xFFFFFFFF)) < 60
    assert packets[2][20:] == bytes(44)
    for i, p in enumerate(packets[3:3 + 9 * pages]):
        carried = 32 if i % 9 == 8 else 60
        assert p[:4] == bytes(4)
        assert p[4 + carried:] == bytes(60 - carried)
    end = packets[-1]
    assert words(end, 2) == (0, marker)
    assert end[12:] == bytes(52)

    out = device_service.stdout
    out.wait_for("Flash end")
    lines = out.lines()
    assert lines.index("Flash finished!") < lines.index("Flash end")
    log = device_service.stderr
    log.wait_for(re.compile(r" burn times:  1$"))
    log.wait_for(re.compile(r" Uploading firmware\.\.\. pages: %d$" % (pages + 2)))
    log.wait_for(re.compile(r" Time usage: [0-9.]+(ms|s|\xb5s)$"))

    # The tag is free again: sampling may start.
    with device_service.ws("/monitor") as mon:
        mon.send("lgsq")
        assert mon.recv() == b"lgsr"


def test_other_requests_and_refusals(device_service, plc, tmp_path):
    with device_service.ws("/downloader") as ws:
        for request in ["", "dl", "dll", "DLLQ/x", "fblq", b"\x00\x01"]:
            ws.send(request)
            assert ws.recv() == b"starng"
        # A file that cannot be opened fails at once, before any attempt.
        ws.send("dllq" + request_path(tmp_path / "absent.bin"))
        assert ws.recv(timeout=5) == b"dllrng"
        device_service.stdout.wait_for("Flash end")
        assert plc.packets == []

        # While the monitor holds the port the flash is refused at once and prints nothing.
        with device_service.ws("/monitor") as mon:
            mon.send("lgsq")
            assert mon.recv() == b"lgsr"
            before = len(device_service.stdout.lines())
            path, _ = firmware(tmp_path, 100)
            ws.send("dllq" + request_path(path))
            assert ws.recv(timeout=5) == b"dllrng"
            assert [l for l in device_service.stdout.lines()[before:]
                    if "Flash" in l or "port0" in l] == []
            assert mon.recv() == b"lgdr"  # the relay goes on
            mon.send("lgeq")


def test_only_a_regular_file_is_opened_and_the_port_stays_free(device_service, plc, tmp_path):
    pipe = tmp_path / "pipe"
    os.mkfifo(pipe)
    folder = tmp_path / "folder"
    folder.mkdir()
    loop = tmp_path / "loop"
    os.symlink(loop, loop)
    with device_service.ws("/downloader") as ws:
        # A pipe that no one writes, a folder, a device and a link to itself: each refused at
        # once, without the port ever being claimed.
        for path in [pipe, folder, "/dev/zero", loop]:
            start = time.monotonic()
            ws.send("dllq" + request_path(path))
            assert ws.recv(timeout=5) == b"dllrng"
            assert time.monotonic() - start < 2, path
    assert plc.packets == []
    with device_service.ws("/monitor") as mon:
        mon.send("strq" + request_path(tmp_path / "watch.yaml"))
        assert mon.recv() == b"strr"
