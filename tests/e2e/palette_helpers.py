"""Palette helpers of the end-to-end tests: the reference definitions files, the palette their
descriptions derive, and reading the palette channel's replies."""

import json
import os

import systems

FIXTURES = os.environ.get("PLC_FIXTURES_DIR", "")
DEFS = os.path.join(FIXTURES, "objstream", "defs")
PLACEHOLDER = {"path": "Local:empty", "id": "empty", "type": "empty", "name": "empty"}


def description(name):
    with open(os.path.join(DEFS, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def entries_for(desc, location):
    """The palette entries a description derives, for the place the file was read from."""
    text = json.dumps(desc["palette"]["entries"])
    # Inside the JSON text, as a string's characters (a Windows location holds "\\").
    return json.loads(text.replace("<location>", json.dumps(location)[1:-1]))


def as_page_json(entries):
    return json.dumps(entries, separators=(",", ":"), ensure_ascii=False).encode()


def local_file(home):
    """Where the service reads its local definitions file, as it names it: in the service folder
    (on Linux, that of an empty hashpath: the home folder, "/", "" and "/Temp")."""
    return systems.TARGET.service_folder_text(home) + "/tarvoos-fw.def"


def reply(ws, tag):
    """The next data reply with its tag and the "eofr" after it; returns the data."""
    message = ws.recv()
    assert isinstance(message, bytes) and message[:4] == tag, message[:80]
    assert ws.recv() == b"eofr"
    return message[4:]
