"""Window helpers of the end-to-end tests: opening a diagram window and reading its replies."""

import json

from systems import request_path


def window_path(doc, number=0, state="new"):
    """The path the page channel names a window by: topic, document path (as the page on the
    service's system names the file), old or new."""
    return f"/ladder-diagram/{number}&{request_path(doc)}&{state}"


def message(ws):
    """The next message, which must be a binary frame."""
    got = ws.recv()
    assert isinstance(got, bytes), f"text frame {got!r}"
    return got


def data_reply(ws, tag):
    """The next data reply with its tag, directly followed by its "eofr"; returns the data."""
    got = message(ws)
    assert got[:4] == tag, got[:120]
    assert message(ws) == b"eofr"
    return got[4:]


def display(ws):
    """The next display list, parsed."""
    return json.loads(data_reply(ws, b"dspr"))


def bare(ws, tag):
    """The next message is the bare reply `tag`."""
    assert message(ws) == tag


def insert(ws, kind):
    """Inserts an element or rung of the kind: acknowledged with "istr", then drawn; returns the
    display list."""
    ws.send(f"istq/{kind}")
    bare(ws, b"istr")
    return display(ws)


def walk(commands):
    """Every display command, groups and the commands inside them, in drawing order."""
    for cmd in commands or []:
        yield cmd
        if isinstance(cmd["info"], list):
            yield from walk(cmd["info"])


def texts(commands):
    """The label texts of a display list by their text id."""
    return {c["info"]["id"]: c["info"]["str"] for c in walk(commands) if c["cmd"] == "text"}


def groups(commands, name):
    """The groups of that name, in drawing order."""
    return [c for c in walk(commands) if c["cmd"] == name]


def first_rect(group):
    """The position of the first rectangle of a group."""
    for c in walk(group["info"]):
        if c["cmd"] == "rect":
            return c["info"]["position"]
    raise AssertionError(f"no rectangle in {group['cmd']}")


def open_window(service, doc, kind="ladder", number=0, **ws_options):
    """A window connection on doc with a new document of the kind, drawn at 800 x 600; returns
    the connection and the first display list."""
    ws = service.ws(window_path(doc, number), **ws_options)
    ws.send(f"newq/{kind}")
    ws.send("resize/800/600")
    return ws, display(ws)


def save(ws):
    """Draws the window at 800 x 600 and saves its document; returns the picture."""
    ws.send("resize/800/600")
    picture = display(ws)
    ws.send("save")
    ws.expect_silence()
    return picture


def reopen(service, doc, kind, mode, number=1):
    """A second window on the saved document: its file is told to be of the mode, it is reopened
    as the kind and drawn at 800 x 600; returns the connection and the picture."""
    ws = service.ws(window_path(doc, number, "old"))
    ws.send("gmgq")
    assert data_reply(ws, b"gmgr") == mode
    ws.send(f"opnq/{kind}")
    ws.expect_silence()
    ws.send("resize/800/600")
    return ws, display(ws)
