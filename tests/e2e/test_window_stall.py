"""A window whose page stops reading: its replies stall until the write deadline, then take the
failed-write path, while every other window goes on being answered."""

import time

from raw_ws import RawClient, frame
from window_helpers import insert, open_window, window_path

# How long the service gives a write without progress (it looks once per deadline, so a stall is
# found one to two deadlines after the last progress), and some time for a loaded machine.
WRITE_DEADLINE = 10.0
SLACK = 15.0


def test_a_page_that_stops_reading_loses_its_window_and_no_other(service, tmp_path):
    # A page that never reads, with a small receive buffer so that the service's writes stall
    # soon.
    with RawClient(service, window_path(tmp_path / "stalled.graph", 0),
                   receive_buffer=4096) as silent:
        assert silent.read_response().startswith("HTTP/1.1 101")
        # Each draw is a display list of sixty rungs: far more than the socket buffers hold,
        # far less than the queue may hold.
        silent.send(frame("newq/ladder") + frame("istq/block") * 60 +
                    frame("resize/800/600") * 150)
        stalled_at = time.monotonic()

        # Meanwhile another page is answered at once.
        ws, _ = open_window(service, tmp_path / "other.graph", number=1)
        with ws:
            insert(ws, "ld")
            # The display list or, where the system's socket buffers took it whole, its "eofr".
            line = service.stdout.wait_for("Error: WriteMessage",
                                           timeout=2 * WRITE_DEADLINE + SLACK)
            assert "deadline" in line
            assert time.monotonic() - stalled_at >= WRITE_DEADLINE - 1
            service.stdout.wait_for("Error: ReadMessage failed ladder:")
            # The other window still draws.
            insert(ws, "ld")
