"""A repository that accepts the connection and never answers holds start-up only for the
request's time limit (60 s in all); then it is logged and the service listens."""

import json
import time

from repo_server import SilentServer
from palette_helpers import PLACEHOLDER, reply

TIME_LIMIT = 60


def test_silent_repository_is_given_up(make_service):
    with SilentServer() as silent:
        base = silent.base
        started = time.monotonic()
        svc = make_service(args=["-repo", base, "-signeddefs", "?k=hidden"],
                           start_timeout=TIME_LIMIT + 20)
        took = time.monotonic() - started
    assert TIME_LIMIT - 1 <= took < TIME_LIMIT + 20
    line = svc.stderr.wait_for(lambda l: "get remote fb lib err:" in l)
    assert base + "/__DEFS: no complete answer within the time limit" in line
    assert "hidden" not in line, line
    with svc.ws("/fblist") as ws:
        ws.send("fblq")
        assert json.loads(reply(ws, b"fblr")) == [PLACEHOLDER]
