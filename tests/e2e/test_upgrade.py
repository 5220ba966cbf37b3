"""The WebSocket upgrade rule on every endpoint: allowed origins only, no compression, bounded
messages."""

import pytest
import websockets.exceptions

from plc_service import ALLOWED_ORIGIN
from raw_ws import CLOSE, RawClient, close_frame, frame
from systems import request_path

WINDOW = "/ladder-diagram/0&pump.graph&new"

# path, the endpoint's upgrade-failure line, the line its read loop ends with (None: no line).
ENDPOINTS = [
    ("/ws", "Error: Upgrade failed: ", "Error: ReadMessage failed chan: "),
    (WINDOW, "Error: Upgrade failed: ", "Error: ReadMessage failed ladder: "),
    ("/fblist", "Error: Upgrade failed: ", "Error: ReadMessage failed fblist: "),
    ("/local-service", "File upgrade failed: ", None),
    ("/monitor", "Compile upgrade failed: ", "Debug done!"),
    ("/downloader", "Compile upgrade failed: ", None),
]
IDS = [path.split("&")[0] for path, *_ in ENDPOINTS]

FOREIGN = [
    None,                             # no Origin header at all
    "http://evil.example",
    "http://ide.test.example:8444",   # the allowed host on another port
    "https://ide.test.example:8443",  # another scheme
    "http://ide.test.example",        # the default port 80, not 8443
    "http://ide.test.example.evil.example:8443",
    "null",
]


@pytest.mark.parametrize("path, failure, ending", ENDPOINTS, ids=IDS)
def test_upgrade_with_the_allowed_origin_is_accepted(service, path, failure, ending):
    with service.ws(path) as ws:
        ws.send("fblq")
        ws.send(b"\x00\x01binary")
        ws.send("x" * 5000)  # longer than one 1024-byte buffer
        ws.ping()
    if path == WINDOW:
        assert service.stdout.wait_for("chanName:") == "chanName: /ladder-diagram/0 new"
    if ending is not None:
        service.stdout.wait_for(ending)
    assert not any(line.startswith(failure) for line in service.stdout.lines())


@pytest.mark.parametrize("origin", FOREIGN)
@pytest.mark.parametrize("path, failure, ending", ENDPOINTS, ids=IDS)
def test_upgrade_from_another_origin_or_none_is_refused_403(service, path, failure, ending,
                                                            origin):
    assert service.ws_refused(path, origin) == 403
    line = service.stdout.wait_for(failure)
    assert len(line) > len(failure)  # the reason follows
    if path == WINDOW:
        assert service.stdout.lines()[0] == "chanName: /ladder-diagram/0 new"


@pytest.mark.parametrize("path, failure, ending", ENDPOINTS, ids=IDS)
def test_plain_request_to_an_endpoint_is_not_upgraded(service, path, failure, ending):
    resp = service.http("GET", path, headers={"Origin": ALLOWED_ORIGIN})
    assert resp.status == 400
    service.stdout.wait_for(failure)


def test_window_path_with_fewer_than_three_parts_is_refused_without_upgrade(service):
    assert service.ws_refused("/ladder-diagram/0&pump.graph", ALLOWED_ORIGIN) == 400
    service.stdout.wait_for("Error: Bad window path:")
    assert not any(line.startswith("chanName:") for line in service.stdout.lines())


@pytest.mark.parametrize("origin, allowed", [
    ("http://localhost", True),
    ("http://localhost:3000", True),
    ("http://127.0.0.1:8080", True),
    ("http://LocalHost:1", True),
    ("https://localhost:3000", False),
    ("http://localhost.evil.example", False),
    ("http://127.0.0.2", False),
    ("http://ide.test.example:8443", False),
])
def test_default_origins_are_the_local_page(make_service, origin, allowed):
    svc = make_service(origin=None)
    if allowed:
        with svc.ws("/ws", origin=origin) as ws:
            ws.ping()
    else:
        assert svc.ws_refused("/ws", origin) == 403


def test_origin_option_replaces_the_defaults_and_repeats(make_service):
    svc = make_service(origin="https://ide.example.com",
                       args=["-origin", "http://other.example:9000"])
    for origin in ("https://ide.example.com", "https://IDE.example.com:4443",
                   "http://other.example:9000"):
        with svc.ws("/fblist", origin=origin) as ws:
            ws.ping()
    for origin in ("http://localhost", "http://127.0.0.1:5000", "http://other.example:9001"):
        assert svc.ws_refused("/fblist", origin) == 403


def test_no_compression_is_negotiated(service):
    with service.ws("/ws", compression="deflate") as ws:
        assert ws.extensions == []
        assert "Sec-WebSocket-Extensions" not in ws.response_headers


def test_an_oversized_message_ends_only_its_connection(service):
    with service.ws("/ws") as other:
        with service.ws("/ws") as ws:
            with pytest.raises(websockets.exceptions.ConnectionClosed) as closed:
                ws.send(b"\x00" * (16 * 1024 * 1024 + 1))
                ws.recv()
            assert closed.value.rcvd.code == 1009  # message too big
        service.stdout.wait_for("Error: ReadMessage failed chan: ")
        other.ping()
    with service.ws("/ws") as again:
        again.ping()


# path, the first message, and what the endpoint answers to it (None: the endpoint answers no
# request yet, so the first frame is a close, which it answers with its own).
FIRST_FRAMES = [
    ("/ws", 'evtq/ld/"{doc}"', b'window/"/ladder-diagram/0&{doc}&old"'),
    (WINDOW, None, None),
    ("/fblist", "fblq/", b"fblr"),
    ("/local-service", None, None),
    ("/monitor", "what", b"starng"),
    ("/downloader", "dllx", b"starng"),
]


@pytest.mark.parametrize("path, first, answer", FIRST_FRAMES, ids=IDS)
def test_a_first_frame_sent_with_the_upgrade_is_read(service, tmp_path, path, first, answer):
    doc = tmp_path / "pump.graph"
    doc.write_bytes(b"x")
    doc = request_path(doc)
    sent = close_frame() if first is None else frame(first.format(doc=doc))
    with RawClient(service, path, first=sent) as client:
        assert client.read_response() == "HTTP/1.1 101 Switching Protocols"
        opcode, data = client.read_message()
        if answer is None:
            assert (opcode, data[:2]) == (CLOSE, b"\x03\xe8")
        else:
            assert data.startswith(answer.replace(b"{doc}", doc.encode()))
