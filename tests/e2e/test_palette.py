"""The palette channel "/fblist": the palette of the local definitions file, thumbnails, call
templates and reloads, as the page receives them."""

import json
import os

from palette_helpers import (DEFS, PLACEHOLDER, as_page_json, description, entries_for,
                             local_file, reply)
from systems import request_path


def test_palette_of_the_local_file(small_service, home):
    desc = description("small")
    entries = entries_for(desc, local_file(home))
    with small_service.ws("/fblist") as ws:
        ws.send("fblq")
        assert reply(ws, b"fblr") == as_page_json(entries)
        ws.expect_silence()


def test_thumbnail_and_template_of_every_entry(small_service, home):
    desc = description("small")
    location = local_file(home)
    boxes = {box["id"].replace("<location>", location): box["fbd"]
             for box in desc["boxes"]["boxes"]}
    with small_service.ws("/fblist") as ws:
        for entry in entries_for(desc, location):
            box = boxes[entry["id"]]
            ws.send("thbq/" + entry["id"])
            commands = json.loads(reply(ws, b"thbr"))
            assert len(commands) == 1 and commands[0]["cmd"] == "FBThumbnail"
            rect, title = commands[0]["info"][:2]
            assert rect["cmd"] == "rect"
            assert rect["info"]["position"] == {"x": 70, "y": 0}
            assert (rect["info"]["w"], rect["info"]["h"]) == (box["rect_w"], box["rect_h"])
            assert title["info"]["str"] == box["fb_type"]
            pins = len(box["inputs"]) + len(box["outputs"]) + 2 * len(box["inouts"])
            pins += 1 if box["ret"] else 0
            assert len(commands[0]["info"]) == 2 + 2 * pins

            ws.send("docq/" + entry["id"])
            names = lambda pins, mark: [p.split(":")[0] + mark for p in pins]
            params = (names(box["inputs"], " := ") + names(box["inouts"], " := ")
                      + names(box["outputs"], " => "))
            want = box["fb_type"] + "(" + ", ".join(params) + "); "
            assert reply(ws, b"docr").decode() == want
        # An id that names nothing: an empty 90 by 90 box, and the empty template.
        ws.send("thbq/no/such/id")
        commands = json.loads(reply(ws, b"thbr"))
        assert [c["cmd"] for c in commands[0]["info"]] == ["rect", "label"]
        assert commands[0]["info"][1]["info"]["str"] == ""
        ws.send("docq/nothing")
        assert reply(ws, b"docr") == b"(); "


def test_reload_reorders_the_palette(small_service, home):
    desc = description("small")
    local = local_file(home)
    small = entries_for(desc, local)
    types_path = request_path(os.path.join(DEFS, "types.def"))
    other_path = request_path(os.path.join(DEFS, "small.def"))
    with small_service.ws("/fblist") as ws:
        # A file without items: the placeholder goes in front of what is there.
        ws.send("rlfq/" + types_path)
        assert json.loads(reply(ws, b"fblr")) == [PLACEHOLDER] + small
        # The local file again: its entries replace themselves and the placeholder.
        ws.send("rlfq/" + local)
        assert json.loads(reply(ws, b"fblr")) == small
        # Another path holding the same items: a library of its own, in front.
        ws.send("rlfq/" + other_path)
        assert json.loads(reply(ws, b"fblr")) == entries_for(desc, other_path) + small
        # A file that cannot be read: logged, and the placeholder in front.
        ws.send("rlfq/" + request_path(os.path.join(str(home), "missing.def")))
        assert json.loads(reply(ws, b"fblr")) == ([PLACEHOLDER] + entries_for(desc, other_path)
                                                  + small)
    small_service.stderr.wait_for(
        lambda line: "FBList Refresh:get local fb lib err: open " in line)


def test_without_any_library_only_the_placeholder(service):
    with service.ws("/fblist") as ws:
        ws.send("fblq")
        assert reply(ws, b"fblr") == as_page_json([PLACEHOLDER])
    service.stderr.wait_for(lambda line: "FBList init: get local fb lib err: open " in line)


def test_short_and_unknown_requests(service):
    with service.ws("/fblist") as ws:
        ws.send("thbq")
        service.stdout.wait_for("Error: fblist request without its payload: thbq")
        ws.send("fblz")
        ws.send("fblqx")
        ws.expect_silence()
        ws.send("fblq/anything")
        assert json.loads(reply(ws, b"fblr")) == [PLACEHOLDER]


def test_replies_go_to_every_open_palette_when_one_closes(service):
    # A page's own request is handled after its channels are registered: once each page has had
    # an answer, it hears every reply.
    with service.ws("/fblist") as first:
        first.send("docq/x")
        assert reply(first, b"docr") == b"(); "
        with service.ws("/fblist") as second:
            second.send("docq/y")
            assert reply(second, b"docr") == b"(); "
            assert reply(first, b"docr") == b"(); "
        service.stdout.wait_for("Error: ReadMessage failed fblist:")
        # Only the closed page's channels went: the open one still gets every reply.
        first.send("fblq")
        assert json.loads(reply(first, b"fblr")) == [PLACEHOLDER]
        first.send("thbq/x")
        assert json.loads(reply(first, b"thbr"))[0]["cmd"] == "FBThumbnail"


def test_a_reloaded_palette_keeps_working_after_the_old_one_closes(service):
    old = service.ws("/fblist")
    with service.ws("/fblist") as new:
        old.close()
        service.stdout.wait_for("Error: ReadMessage failed fblist:")
        new.send("fblq")
        assert json.loads(reply(new, b"fblr")) == [PLACEHOLDER]
