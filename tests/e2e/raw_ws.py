"""A WebSocket client on a plain socket, for what the client library cannot do: send the upgrade
request and the first frames in one write, or stop reading with a small receive buffer."""

import base64
import os
import socket
import struct
import time

TEXT = 0x1
BINARY = 0x2
CLOSE = 0x8


def upgrade_request(path, origin, port):
    key = base64.b64encode(os.urandom(16)).decode()
    return (f"GET {path} HTTP/1.1\r\n"
            f"Host: 127.0.0.1:{port}\r\n"
            "Upgrade: websocket\r\n"
            "Connection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\n"
            "Sec-WebSocket-Version: 13\r\n"
            f"Origin: {origin}\r\n\r\n").encode()


def frame(payload, opcode=TEXT):
    """One whole client frame, masked as a client must."""
    if isinstance(payload, str):
        payload = payload.encode()
    head = bytes([0x80 | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([0x80 | n])
    elif n < 1 << 16:
        head += bytes([0x80 | 126]) + struct.pack("!H", n)
    else:
        head += bytes([0x80 | 127]) + struct.pack("!Q", n)
    mask = os.urandom(4)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def close_frame(code=1000):
    return frame(struct.pack("!H", code), CLOSE)


class RawClient:
    """One connection: `connect` sends the upgrade request and any first frames in one write."""

    def __init__(self, service, path, first=b"", receive_buffer=None, timeout=10.0):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer is not None:
            # Before connecting, so that the window offered to the service is small from the start.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(timeout)
        self.sock.connect(("127.0.0.1", service.port))
        self.sock.sendall(upgrade_request(path, service.origin, service.port) + first)
        self._pending = b""

    def read_response(self):
        """The status line of the upgrade's answer."""
        while b"\r\n\r\n" not in self._pending:
            self._more()
        head, self._pending = self._pending.split(b"\r\n\r\n", 1)
        return head.split(b"\r\n", 1)[0].decode()

    def send(self, data):
        self.sock.sendall(data)

    def read_frame(self):
        """The next frame from the service: (opcode, payload)."""
        first, second = self._take(2)
        n = second & 0x7F
        if n == 126:
            n = struct.unpack("!H", self._take(2))[0]
        elif n == 127:
            n = struct.unpack("!Q", self._take(8))[0]
        return first & 0x0F, self._take(n)

    def read_message(self):
        """The next data message (its frames joined); a close frame gives (CLOSE, payload)."""
        opcode, data = self.read_frame()
        while opcode == 0:
            opcode, data = self.read_frame()
        return opcode, data

    def closed_by_service(self, timeout=5.0):
        """Whether the service ends the connection within the time (reading and dropping what
        is still on its way)."""
        self.sock.settimeout(0.2)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if not self.sock.recv(1 << 20):
                    return True
            except socket.timeout:
                continue
            except OSError:
                return True
        return False

    def _take(self, n):
        while len(self._pending) < n:
            self._more()
        data, self._pending = self._pending[:n], self._pending[n:]
        return data

    def _more(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("the service closed the connection")
        self._pending += chunk

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
