"""The write path: a page that stops reading holds up nobody but itself, and is cut off once its
writes have made no progress for the write deadline (10 s)."""

import os
import re
import shutil
import time

from palette_helpers import DEFS, reply
from raw_ws import RawClient, frame
from systems import request_path

STALLED = 5
REQUESTS = 14  # palette requests of each stalled page
# Libraries in the palette: about 55 kB of it, so that each stalled page has some 4 MB of
# replies waiting, more than the socket buffers of a connection take.
LIBRARIES = 25
DEADLINE_FAILURE = re.compile(r"^Error: WriteMessage (eofr )?failed: write deadline exceeded")


def grow_palette(ws, folder, libraries):
    """Reloads copies of a definitions file under long names: each is a library of its own, so
    the palette grows by its entries each time. Returns the palette's JSON."""
    palette = b""
    for i in range(libraries):
        path = os.path.join(folder, "a-library-whose-long-name-makes-every-entry-long-%s-%03d.def"
                            % ("x" * 80, i))
        shutil.copy(os.path.join(DEFS, "small.def"), path)
        ws.send("rlfq/" + request_path(path))
        palette = reply(ws, b"fblr")
    return palette


def count_lines(output, pattern, want, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = [line for line in output.lines() if pattern.search(line)]
        if len(found) >= want:
            return found
        time.sleep(0.05)
    return [line for line in output.lines() if pattern.search(line)]


def test_pages_that_stop_reading_hold_up_no_other_page(service, tmp_path):
    doc = tmp_path / "pump.graph"
    doc.write_bytes(b"x")
    with service.ws("/fblist") as palette, service.ws("/ws") as page:
        palette_json = grow_palette(palette, tmp_path, LIBRARIES)
        assert len(palette_json) > 50_000

        # Pages that ask for the palette again and again and never read, behind a small
        # receive buffer: each reply goes to every palette page, so megabytes wait for each.
        stalled = [RawClient(service, "/fblist", receive_buffer=4096) for _ in range(STALLED)]
        stalled_at = time.monotonic()
        try:
            for client in stalled:
                assert client.read_response() == "HTTP/1.1 101 Switching Protocols"
                client.send(frame("fblq") * REQUESTS)
            for _ in range(STALLED * REQUESTS):
                assert reply(palette, b"fblr") == palette_json

            start = time.monotonic()
            page.send(f'evtq/ld/"{request_path(doc)}"')
            assert page.recv() == f'window/"/ladder-diagram/0&{request_path(doc)}&old"'.encode()
            name_took = time.monotonic() - start
            start = time.monotonic()
            palette.send("fblq")
            assert reply(palette, b"fblr") == palette_json
            palette_took = time.monotonic() - start
            assert (name_took, palette_took) < (0.2, 0.2), (name_took, palette_took)

            # The stalled pages are cut off after the deadline, each on its own.
            failures = count_lines(service.stdout, DEADLINE_FAILURE, STALLED, 40)
            assert len(failures) == STALLED, failures
            assert time.monotonic() - stalled_at >= 9.5
            for client in stalled:
                assert client.closed_by_service()
        finally:
            for client in stalled:
                client.close()

        # The healthy pages go on as before.
        palette.send("fblq")
        assert reply(palette, b"fblr") == palette_json
        page.send(f'evtq/ld/"{request_path(doc)}"')
        assert page.recv() == f'window/"/ladder-diagram/1&{request_path(doc)}&old"'.encode()
