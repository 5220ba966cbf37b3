"""A window whose page stops reading: its replies stall until the write deadline, then take the
failed-write path, while every other window goes on being answered."""

import base64
import os
import socket
import time

from window_helpers import bare, display, open_window, window_path

# How long the service gives a write without progress (it looks once per deadline, so a stall is
# found one to two deadlines after the last progress), and some time for a loaded machine.
WRITE_DEADLINE = 10.0
SLACK = 15.0


class SilentPage:
    """A WebSocket client that sends requests and never reads a reply, with a small receive
    buffer so that the service's writes stall soon."""

    def __init__(self, service, path):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.connect(("127.0.0.1", service.port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((
            f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{service.port}\r\n"
            "Upgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
            f"Origin: {service.origin}\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            assert chunk, "connection closed during the upgrade"
            head += chunk
        assert head.startswith(b"HTTP/1.1 101"), head

    def send(self, text):
        data = text.encode()
        assert len(data) < 126
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(bytes([0x81, 0x80 | len(data)]) + mask + masked)

    def close(self):
        self.sock.close()


def test_a_page_that_stops_reading_loses_its_window_and_no_other(service, tmp_path):
    silent = SilentPage(service, window_path(tmp_path / "stalled.graph", 0))
    try:
        silent.send("newq/ladder")
        for _ in range(60):
            silent.send("istq/block")
        # Each draw is a display list of sixty rungs: far more than the socket buffers hold, far
        # less than the queue may hold.
        for _ in range(150):
            silent.send("resize/800/600")
        stalled_at = time.monotonic()

        # Meanwhile another page is answered at once.
        ws, _ = open_window(service, tmp_path / "other.graph", number=1)
        with ws:
            ws.send("istq/ld")
            bare(ws, b"istr")
            display(ws)
            line = service.stdout.wait_for("Error: WriteMessage failed:",
                                           timeout=2 * WRITE_DEADLINE + SLACK)
            assert "deadline" in line
            assert time.monotonic() - stalled_at >= WRITE_DEADLINE - 1
            service.stdout.wait_for("Error: ReadMessage failed ladder:")
            # The other window still draws.
            ws.send("istq/ld")
            bare(ws, b"istr")
            display(ws)
    finally:
        silent.close()
