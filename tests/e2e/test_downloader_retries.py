"""The flasher's retries over "/downloader": no port at all, and a boot loader that falls silent.
Each case waits out the whole schedule of six attempts."""

import time

from plc_sim import firmware
from systems import TARGET, request_path


def test_no_port_fails_after_six_attempts(make_service, monkeypatch, tmp_path):
    monkeypatch.setenv("PLC_COMPANION_PORTS", TARGET.absent_port(tmp_path))
    svc = make_service()
    path, _ = firmware(tmp_path, 100)
    start = time.monotonic()
    with svc.ws("/downloader") as ws:
        ws.send("dllq" + request_path(path))
        assert ws.recv(timeout=30) == b"dllrng"
    elapsed = time.monotonic() - start
    assert 6.5 < elapsed < 12
    svc.stdout.wait_for("Flash end")
    assert svc.stdout.lines().count("failed to find port0") == 6
    assert len([l for l in svc.stderr.lines() if "burn times: " in l]) == 6


def test_a_boot_loader_that_stops_acknowledging_fails(device_service, plc, tmp_path):
    plc.silent_pages = True
    path, _ = firmware(tmp_path, 2000)
    with device_service.ws("/downloader") as ws:
        ws.send("dllq" + request_path(path))
        assert ws.recv(timeout=90) == b"dllrng"
    device_service.stdout.wait_for("Flash end")
    assert device_service.stdout.lines().count("Uploading firmware1") == 6
    assert plc.flashes == []
