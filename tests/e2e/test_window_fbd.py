"""FBD documents over the diagram window channel: made, drawn, edited with palette blocks and the
pointer, saved and reopened; and a box sent to a place no canvas has keeps the window answering."""

import json
import time

import pytest

from palette_helpers import local_file
from window_helpers import (bare, data_reply, display, first_rect, groups, open_window, reopen,
                            save, window_path)


def debounce(home):
    """The palette id of the definitions file's first block."""
    return f"{local_file(home)}1"


def drop(ws, block, x, y):
    """Drags a palette block onto the canvas and drops it; returns the last display list."""
    ws.send(f"dgmq/{x}/{y}&&{block}")
    display(ws)
    ws.send(f"dgeq/{x}/{y}&&{block}")
    return display(ws)


def boxes(drawn):
    return groups(drawn, "FB_FBD")


def test_a_new_fbd_document_is_written_at_once_and_draws_nothing_yet(service, tmp_path):
    doc = tmp_path / "Flow.graph"
    with service.ws(window_path(doc)) as ws:
        ws.send("newq/FBD")
        ws.expect_silence()
        assert doc.stat().st_size > 0
        ws.send("gmgq")
        assert data_reply(ws, b"gmgr") == b"FBD"
        ws.send("resize/800/600")
        assert data_reply(ws, b"dspr") == b"null"
        # Only the ladder document has rung positions.
        ws.send("gbpq")
        ws.send("pnaq/default")
        assert data_reply(ws, b"pnar") == b"Flow"
        ws.expect_silence()
    service.stdout.wait_for("Can not find ladder data in window")


def test_blocks_are_dropped_moved_saved_and_reopened(small_service, home, tmp_path):
    doc = tmp_path / "Flow.graph"
    ws, _ = open_window(small_service, doc, kind="FBD")
    with ws:
        drawn = drop(ws, debounce(home), 200, 110)
        assert len(boxes(drawn)) == 1 and "Debounce" in json.dumps(drawn)
        assert first_rect(boxes(drawn)[0]) == {"x": 210, "y": 90}
        # Clicked, then pressed, moved and released: the box goes with the pointer and snaps
        # to the grid where it is let go.
        for request in ["mousedown/250/150", "mouseup/250/150", "mousedown/250/150",
                        "mousemove/310/215"]:
            ws.send(request)
        display(ws)
        assert first_rect(boxes(display(ws))[0]) == {"x": 270, "y": 155}
        ws.send("mouseup/310/215")
        assert first_rect(boxes(display(ws))[0]) == {"x": 270, "y": 180}
        for request, tag in [("pouq/Program", b"pour"), ("lolq/add/x", b"lolr"),
                             ("lolq/chg/local#0#name/speed", b"lolr")]:
            ws.send(request)
            data_reply(ws, tag)
        picture = save(ws)
    ws, reopened = reopen(small_service, doc, "FBD", b"FBD")
    with ws:
        assert reopened == picture
        for request, tag, want in [
            ("pouq/default", b"pour", b"Program"),
            ("lolq/list", b"lolr", b'[{"id":"local#0","name":"speed","type":""}]')]:
            ws.send(request)
            assert data_reply(ws, tag) == want


def answered_within(ws, request, tag, seconds=1.0):
    """Sends the request and reads, past the display lists before it, its reply: the reply and
    its "eofr" must arrive within the time."""
    start = time.monotonic()
    ws.send(request)
    while message(ws, seconds)[:4] != tag:
        pass
    assert message(ws, seconds) == b"eofr"
    assert time.monotonic() - start < seconds, request


def message(ws, seconds):
    got = ws.recv(timeout=seconds)
    assert isinstance(got, bytes), got
    return got


# Where a page may put a box: far beyond any canvas, or at a number text that reads as no
# finite number at all.
FAR = ["1e12", "-1e12", "1e300", "inf", "-inf", "nan"]


@pytest.mark.parametrize("far", FAR)
def test_a_box_sent_far_away_keeps_the_window_answering(small_service, home, tmp_path, far):
    doc = tmp_path / "Flow.graph"
    ws, _ = open_window(small_service, doc, kind="FBD")
    with ws:
        block = debounce(home)
        drop(ws, block, 200, 110)
        drop(ws, block, 500, 110)
        # Two boxes wired to each other, so that a far box has routes to make.
        for x in [330, 480]:
            ws.send(f"mousedown/{x}/120")
            ws.send(f"mouseup/{x}/120")
            display(ws)
        ws.send("dslq")
        assert groups(display(ws), "Line")
        bare(ws, b"dslr")
        # The pointer moves the second box there; then a block comes in from the palette and is
        # dropped there.
        for requests in [
            ["mousedown/550/150", "mouseup/550/150", "mousedown/550/150",
             f"mousemove/{far}/{far}", f"mousemove/{far}/120", f"mouseup/{far}/120"],
            [f"dgmq/{far}/110&&{block}", f"dgmq/{far}/{far}&&{block}",
             f"dgeq/{far}/{far}&&{block}"],
        ]:
            for request in requests:
                ws.send(request)
            answered_within(ws, "pnaq/default", b"pnar")
        picture = save(ws)
    small_service.stdout.wait_for("Error: ReadMessage failed ladder:")
    ws, reopened = reopen(small_service, doc, "FBD", b"FBD")
    with ws:
        assert reopened == picture
    assert not any(line.startswith(("Marshal failed", "Error: save failed"))
                   for line in small_service.stdout.lines())


def test_escape_reaches_the_document_before_the_channel(small_service, home, tmp_path):
    ws, _ = open_window(small_service, tmp_path / "Flow.graph", kind="FBD")
    with ws:
        drop(ws, debounce(home), 200, 110)
        ws.send("mousedown/250/150")
        ws.send("mouseup/250/150")
        display(ws)
        # The document, registered after the channel, hears it first: the box is let go and
        # drawn so before the acknowledgement.
        ws.send("escq")
        display(ws)
        bare(ws, b"escr")
        ws.send("dslq")
        bare(ws, b"dslr")
        ws.expect_silence()
