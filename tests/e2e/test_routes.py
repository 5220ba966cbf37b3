"""HTTP routes: the catch-all, path cleaning and redirects."""

import itertools

import pytest

from plc_service import ALLOWED_ORIGIN

UNROUTED = ["/", "/ws/x", "/ws/", "/nothing/at/all", "/ladder-diagram", "/fblist/x", "/monitor/",
            "/downloaderx", "/index.html?x=1", "/a%20b"]
METHODS = ["GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "HEAD"]


def test_unrouted_paths_answer_200_with_an_empty_body_for_any_method(service):
    for path, method in itertools.product(UNROUTED, METHODS):
        body = b"some body" if method in ("POST", "PUT", "PATCH") else None
        resp = service.http(method, path, body=body)
        assert (resp.status, resp.body) == (200, b""), (method, path)
        assert resp.header("Content-Length") == "0", (method, path)
    assert service.stdout.lines() == []


@pytest.mark.parametrize("path, location", [
    ("//ws", "/ws"),
    ("/ws/.", "/ws"),
    ("/./ws", "/ws"),
    ("/ws/.", "/ws"),
    ("/a/../ws", "/ws"),
    ("/../../fblist", "/fblist"),
    ("/x//y?q=1&r=2", "/x/y?q=1&r=2"),
    ("/a%20b//c", "/a%20b/c"),
    ("/%2E/ws", "/ws"),
    ("/ladder-diagram/0&/docs/p//a.graph&new", "/ladder-diagram/0&/docs/p/a.graph&new"),
    ("/ladder-diagram/./0&/a.graph&old", "/ladder-diagram/0&/a.graph&old"),
])
def test_unclean_paths_are_redirected_to_their_clean_form(service, path, location):
    resp = service.http("GET", path)
    assert resp.status == 301
    assert resp.header("Location") == location


def test_unclean_window_path_is_redirected_instead_of_upgraded(service):
    resp = service.http("GET", "/ladder-diagram/0&/docs/p//a.graph&new", headers={
        "Connection": "Upgrade",
        "Upgrade": "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
        "Origin": ALLOWED_ORIGIN,
    })
    assert resp.status == 301
    assert resp.header("Location") == "/ladder-diagram/0&/docs/p/a.graph&new"
    # The window handler never ran: no window name was printed.
    assert service.http("GET", "/").status == 200
    assert service.stdout.lines() == []


@pytest.mark.parametrize("path", ["/%zz", "/ws%2", "/a%"])
def test_a_bad_escape_is_a_bad_request(service, path):
    assert service.http("GET", path).status == 400
    assert service.http("GET", "/").status == 200


def test_a_connection_serves_many_requests(service):
    import http.client
    conn = http.client.HTTPConnection("127.0.0.1", service.port, timeout=5)
    try:
        for i in range(20):
            conn.request("GET", f"/page/{i}")
            resp = conn.getresponse()
            assert (resp.status, resp.read()) == (200, b"")
    finally:
        conn.close()
