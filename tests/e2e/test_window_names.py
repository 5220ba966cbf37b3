"""The page channel "/ws": window names for document files, numbered from 0, sent to every open
page, those that open while names are handed out included; a page that closes takes only its own
channel with it."""

import asyncio
import os
import time

import websockets.client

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


def test_every_page_that_is_open_gets_every_name_handed_out_from_then_on(service, tmp_path):
    """Pages open while another page asks for names as fast as it is answered: a page gets
    every name asked for once its connection was open, in the order they were handed out."""
    doc = tmp_path / "a.graph"
    doc.write_bytes(b"x")
    url = service.ws_url("/ws")
    pages_per_run = 40

    async def connect():
        return await websockets.client.connect(url, origin=service.origin, compression=None,
                                               ping_interval=None, max_size=None)

    async def run():
        asker = await connect()
        asked = []  # (when the request left, the name it was answered)
        opened = []  # (when the page was open, the page)
        done = asyncio.Event()

        async def ask():
            while not done.is_set():
                at = time.monotonic()
                await asker.send(evtq(doc))
                asked.append((at, await asker.recv()))

        async def open_page():
            page = await connect()
            opened.append((time.monotonic(), page))

        asking = asyncio.ensure_future(ask())
        await asyncio.gather(*[open_page() for _ in range(pages_per_run)])
        # A few more names once every page is open.
        count = len(asked)
        while len(asked) < count + 3:
            await asyncio.sleep(0.001)
        done.set()
        await asking

        async def names_of(page, due):
            got = []
            try:
                while not set(due) <= set(got):
                    got.append(await asyncio.wait_for(page.recv(), 5.0))
            except asyncio.TimeoutError:
                pass
            return got

        order = [name for _, name in asked]
        dues = [[name for at, name in asked if at > open_at] for open_at, _ in opened]
        results = await asyncio.gather(
            *[names_of(page, due) for (_, page), due in zip(opened, dues)])
        for page in [asker] + [page for _, page in opened]:
            await page.close()
        for got, due in zip(results, dues):
            missed = [name for name in due if name not in got]
            assert not missed, f"a page missed {len(missed)} of the {len(due)} names due to it"
            assert got == sorted(got, key=order.index)

    for _ in range(100):
        asyncio.run(run())
