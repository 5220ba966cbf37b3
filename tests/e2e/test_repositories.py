"""Start-up with definitions repositories: the palette order of local and remote libraries, their
paths and ids, and repositories that fail without holding start-up."""

import json
import os
import shutil

from repo_server import RepoServer, refused_address
from palette_helpers import DEFS, description, entries_for, local_file, reply

SIGNED = "?sig=s3cr3t-t0ken"


def remote_entries(desc, address):
    entries = entries_for(desc, address + "/__DEFS" + SIGNED)
    for entry in entries:
        entry["path"] = "Remote:" + address
    return entries


def test_local_then_second_then_first_repository(home, make_service):
    with open(os.path.join(DEFS, "small.def"), "rb") as f:
        small = f.read()
    os.makedirs(os.path.join(home, "Temp"), exist_ok=True)
    shutil.copy(os.path.join(DEFS, "small.def"), os.path.join(home, "Temp", "tarvoos-fw.def"))
    files = {"/one/__DEFS" + SIGNED: small, "/two/__DEFS" + SIGNED: small}
    with RepoServer(files) as repo:
        first = repo.base + "/one"
        second = repo.base + "/two"
        missing = repo.base + "/gone"
        refused = refused_address()
        args = ["-signeddefs", SIGNED]
        for address in (first, missing, refused, second):
            args += ["-repo", address]
        svc = make_service(args=args)
        assert repo.requests == ["/one/__DEFS" + SIGNED, "/gone/__DEFS" + SIGNED,
                                 "/two/__DEFS" + SIGNED]

    desc = description("small")
    want = (entries_for(desc, local_file(home)) + remote_entries(desc, second)
            + remote_entries(desc, first))
    with svc.ws("/fblist") as ws:
        ws.send("fblq")
        assert json.loads(reply(ws, b"fblr")) == want
        # A remote item previews like a local one.
        ws.send("docq/" + remote_entries(desc, first)[0]["id"])
        assert reply(ws, b"docr").startswith(b"Debounce(")

    log = svc.stderr.lines()
    failures = [line[20:] for line in log if "get remote fb lib err:" in line]
    assert len(failures) == 2, log
    assert failures[0].startswith("get remote fb lib err: " + missing + "/__DEFS: status 404, ")
    assert failures[1].startswith("get remote fb lib err: " + refused + "/__DEFS: ")
    # Each plain-http repository is named once as unprotected; the signed text never shows.
    for address in (first, missing, refused, second):
        assert sum(1 for line in log if "Warning: repository " + address + " " in line) == 1
    assert not any(SIGNED in line or "s3cr3t" in line for line in log), log
