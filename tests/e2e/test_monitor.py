"""The variable monitor over "/monitor" against the simulated PLC's debug monitor."""

import json
import os
import re
import struct
import time

import pytest

from plc_sim import build_firmware, monitor_file
from systems import request_path

ROW = re.compile(r"^monr\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\t")

# name, type word, the 32-bit word(s) the PLC holds, the text of the value in a row, in a table.
# The words carry other bytes above the narrow types: only the low-order digits count.
VARIABLES = [
    ("v_int8", "INT8", 0x123456FB, "-5", "-5"),
    ("v_uint8", "UINT8", 0x000000FF, "-1", "-1"),
    ("v_int16", "INT16", 0xABCDFB2E, "-1234", "-1234"),
    ("v_uint16", "UINT16", 0x0000FFFF, "-1", "-1"),
    ("v_int32", "INT32", 0xFFFE7960, "-100000", "-100000"),
    ("v_uint32", "UINT32", 0xFFFFFFFF, "-1", "-1"),
    ("v_float32", "FLOAT32", 0xC0200000, "-2.5", "-2.5"),
    ("v_nan32", "FLOAT32", 0x7FC00000, "NaN", "NaN"),
    ("v_tenth", "FLOAT32", 0x3DCCCCCD, "0.1", "0.10000000149011612"),
    ("v_float64", "FLOAT64", 0xBFF8000000000001, "-1.5000000000000002", "-1.5000000000000002"),
]


@pytest.fixture
def firmware(device_service):
    return build_firmware(device_service.temp_dir)


def serve_variables(plc, addresses):
    for name, type_word, word, *_ in VARIABLES:
        if type_word == "FLOAT64":
            plc.set_double(addresses[name], word)
        else:
            plc.set_word(addresses[name], word)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", head[16:24])


def wait_for_file(path, timeout=10):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        assert time.monotonic() < deadline, path
        time.sleep(0.02)


def recv_rows(ws, count):
    rows = []
    while len(rows) < count:
        message = ws.recv(timeout=10)
        assert message.startswith(b"monr"), message
        rows.append(message.decode())
    return rows


def test_symbols_listed_checked_and_saved(device_service, firmware, tmp_path):
    path = monitor_file(tmp_path / "watch.yaml",
                        [("v_int16", "INT16"), ("not_in_image", "INT8"), ("v_float64", "FLOAT64")])
    with device_service.ws("/monitor") as ws:
        ws.send("gtsq" + request_path(path))
        assert ws.recv() == (b'gtsr[{"name":"v_int16","ty":"INT16","missing":false},'
                             b'{"name":"not_in_image","ty":"INT8","missing":true},'
                             b'{"name":"v_float64","ty":"FLOAT64","missing":false}]')
        ws.send("gtsq" + request_path(tmp_path / "absent.yaml"))
        assert ws.recv() == b"gtsr[]"
        with open(tmp_path / "wrong.yaml", "w") as f:
            f.write("Type: Monitor\nDataEntries: []\n")
        ws.send("gtsq" + request_path(tmp_path / "wrong.yaml"))
        assert ws.recv() == b"gtsr[]"

        ws.send("cksqv_uint32")
        assert ws.recv() == b"cksr"
        ws.send("cksqnot_in_image")
        ws.send("cksq")
        ws.expect_silence(0.3)

        entries = [{"name": "v_tenth", "ty": "FLOAT32", "missing": True},
                   {"name": "x: 1 # not a comment", "ty": "123", "missing": False, "extra": 7}]
        ws.send("upsq" + request_path(path) + "|" + json.dumps(entries))
        ws.send("upsq" + path + "|[]|again")  # two bars: nothing saved
        ws.send("gtsq" + request_path(path))
        assert json.loads(ws.recv()[4:]) == [
            {"name": "v_tenth", "ty": "FLOAT32", "missing": False},
            {"name": "x: 1 # not a comment", "ty": "123", "missing": True}]
    with open(path) as f:
        text = f.read()
    assert text.startswith("Type:")
    assert "DataEntries:" in text


def test_sampling_streams_every_type_then_writes_plot_and_table(device_service, plc, firmware,
                                                                 tmp_path):
    serve_variables(plc, firmware)
    path = monitor_file(tmp_path / "watch.yaml",
                        [(name, type_word) for name, type_word, *_ in VARIABLES]
                        + [("not_in_image", "INT16")])
    expected = "".join(row_text + "\t" for _, _, _, row_text, _ in VARIABLES)
    with device_service.ws("/monitor") as ws:
        ws.send("strq" + request_path(path))
        assert ws.recv() == b"strr"
        rows = recv_rows(ws, 5)
        for row in rows:
            assert ROW.match(row), row
            assert row[ROW.match(row).end():] == expected
        # The port is held: a second start, from this page or another, gets no answer.
        ws.send("strq" + request_path(path))
        with device_service.ws("/monitor") as other:
            other.send("strq" + request_path(path))
            other.send("lgsq")
            other.expect_silence(0.3)
        ws.send("stpq")
        # Rows that were under way still arrive; the stop itself may not be answered, since the
        # task, seeing its flag at once, frees the port before the stop's wait is over.
        device_service.stdout.wait_for("Monitor done!", timeout=15)
        while True:
            try:
                message = ws.recv(timeout=3)
            except Exception:
                break
            if message == b"stpr":
                continue
            rows.append(message.decode())

    folder = device_service.temp_dir
    for index, (name, _, _, _, table_text) in enumerate(VARIABLES):
        assert png_size(os.path.join(folder, name + ".png")) == (1920, 384)
        with open(os.path.join(folder, name + ".csv")) as f:
            lines = f.read().split("\n")
        assert lines[-1] == ""
        lines = lines[:-1]
        shown = sum(1 for row in rows if len(row.split("\t")) - 2 > index)
        assert len(lines) == shown, name
        for line in lines:
            stamp, value = line.split(",")
            assert re.fullmatch(r"1\.\d+e\+09", stamp), line
            assert value == table_text, name
    assert not os.path.exists(os.path.join(folder, "not_in_image.csv"))

    # The port is free again.
    with device_service.ws("/downloader") as dl:
        dl.send("dllq" + request_path(os.path.join(folder, "none.bin")))
        assert dl.recv() == b"dllrng"
        device_service.stdout.wait_for("Flash end")


def test_stop_while_the_plc_is_silent_is_answered(device_service, plc, firmware, tmp_path):
    plc.silent = True
    path = monitor_file(tmp_path / "watch.yaml", [("v_int16", "INT16")])
    with device_service.ws("/monitor") as ws:
        ws.send("strq" + request_path(path))
        assert ws.recv() == b"strr"
        # Stop once the run waits for its first answer, which its read awaits far longer than
        # the stop's wait.
        deadline = time.monotonic() + 10
        while not plc.memory_requests():
            assert time.monotonic() < deadline, "the run never asked the PLC"
            time.sleep(0.01)
        device_service.wait_threads_asleep()
        ws.send("stpq")
        # The run is still waiting out its read: the stop frees the tag and says so.
        assert ws.recv(timeout=4) == b"stpr"
        # The tag is free, though the stopped run still holds the line until its read ends.
        ws.send("lgsq")
        assert ws.recv() == b"lgsr"


def test_log_lines_are_relayed_until_stopped(device_service, plc):
    for line in ["boot", "", "<tag> & more", "x" * 129, "last"]:
        plc.queue_log(line)
    with device_service.ws("/monitor") as ws:
        ws.send("lgsq")
        assert ws.recv() == b"lgsr"
        got = []
        while len(got) < 4:
            got.append(ws.recv())
        # The 129-character line is thrown away; the relay goes on.
        assert got == [b"lgdrboot", b"lgdr", b"lgdr<tag> & more", b"lgdrlast"]
        ws.send("lgeq")
        # Empty lines follow until the stop takes effect.
        while True:
            try:
                message = ws.recv(timeout=4)
            except Exception:
                break
            assert message in (b"lgdr", b"lger")
    assert all(r == "$L0#00" for r in plc.requests)


def test_closing_the_page_frees_the_port(device_service, plc, firmware, tmp_path):
    serve_variables(plc, firmware)
    path = monitor_file(tmp_path / "watch.yaml", [("v_int8", "INT8")])
    with device_service.ws("/monitor") as ws:
        ws.send("strq" + request_path(path))
        assert ws.recv() == b"strr"
        recv_rows(ws, 3)
    device_service.stdout.wait_for("Debug done!")
    with device_service.ws("/monitor") as ws:
        ws.send("strq" + request_path(path))
        assert ws.recv(timeout=5) == b"strr"
        # The first run may still hold the line for a moment; rows come once it is gone.
        recv_rows(ws, 2)
        # The run that lost its page printed the line too if its flag, not its failed write,
        # ended it; the one to wait for is the second run's.
        mark = len(device_service.stdout.lines())
        ws.send("stpq")
        device_service.stdout.wait_for("Monitor done!", timeout=15, start=mark)
    # The second run wrote the outputs.
    assert os.path.exists(os.path.join(device_service.temp_dir, "v_int8.csv"))
    assert device_service.alive()
