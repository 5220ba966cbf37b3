"""The page channel "/ws": window names for document files, numbered from 0, sent to every open
page; a page that closes takes only its own channel with it."""

import os

from systems import TARGET, request_path


def evtq(path):
    return f'evtq/ld/"{request_path(path)}"'


def name(number, path, state):
    return f'window/"/ladder-diagram/{number}&{request_path(path)}&{state}"'.encode()


def test_window_names_count_only_files_that_exist(service, tmp_path):
    old = tmp_path / "pump.graph"
    old.write_bytes(b"\x03\x04\x00\x0a")
    new = tmp_path / "empty.graph"
    new.write_bytes(b"")
    missing = tmp_path / "absent.graph"
    with service.ws("/ws") as ws:
        ws.send(evtq(old))
        assert ws.recv() == name(0, old, "old")
        service.stdout.wait_for("fi: size 4")
        ws.send(evtq(new))
        assert ws.recv() == name(1, new, "new")
        service.stdout.wait_for("fi: size 0")
        ws.send(evtq(missing))
        line = service.stdout.wait_for("fi: err")
        assert request_path(missing) in line
        assert any(text in line for text in TARGET.missing_file_texts), line
        ws.expect_silence()
        # The missing file used no number; a path holding "/" is taken whole from the quotes.
        ws.send(f'evtq/ld/x/"{request_path(old)}"/more')
        assert ws.recv() == name(2, old, "old")


def test_malformed_and_other_requests(service, tmp_path):
    with service.ws("/ws") as ws:
        ws.send('evtq/ld/"unterminated')
        service.stdout.wait_for("Error: evtq request without a quoted document path:")
        ws.send("evtq")
        service.stdout.wait_for("Error: evtq request without a kind: evtq")
        ws.send(f'evtq/fb/"{request_path(tmp_path)}"')
        ws.send("fblq")
        ws.expect_silence()
        ws.ping()


def test_names_reach_every_open_page_when_one_closes(service, tmp_path):
    doc = tmp_path / "a.graph"
    doc.write_bytes(b"x")
    # A page's own request is handled after its channel is registered: once each page has had
    # an answer, it hears every name.
    with service.ws("/ws") as first:
        first.send(evtq(doc))
        assert first.recv() == name(0, doc, "old")
        with service.ws("/ws") as second:
            second.send(evtq(doc))
            assert second.recv() == name(1, doc, "old")
            assert first.recv() == name(1, doc, "old")
        service.stdout.wait_for("Error: ReadMessage failed chan:")
        # Only the closed page's channel went: the open one still hears every name.
        first.send(evtq(doc))
        assert first.recv() == name(2, doc, "old")
        with service.ws("/ws") as third:
            third.send(evtq(doc))
            assert third.recv() == name(3, doc, "old")
            assert first.recv() == name(3, doc, "old")


def test_a_reloaded_page_keeps_working_after_the_old_one_closes(service, tmp_path):
    doc = tmp_path / "a.graph"
    doc.write_bytes(b"x")
    old = service.ws("/ws")
    with service.ws("/ws") as new:
        old.close()
        service.stdout.wait_for("Error: ReadMessage failed chan:")
        new.send(evtq(doc))
        assert new.recv() == name(0, doc, "old")
