"""The diagram window channel "/ladder-diagram/": a page creates, edits, saves and reopens a
ladder document over it, and gets its replies in order, each as binary frames."""

import json
import os

import pytest

from palette_helpers import local_file
from window_helpers import (bare, data_reply, display, first_rect, groups, insert, open_window,
                            reopen, save, texts, window_path)

NO_DOCUMENT = "Can not find ladder data in window"

# Every insert kind of the ladder document, in an order in which each one is carried out.
LADDER_INSERTS = ["ld", "ldn", "ldr", "or", "orn", "orabove", "newbranch", "branchdown",
                  "branchup", "coil", "block", "ld", "coils", "blockup", "ld", "coilr"]


def count_lines(service, start):
    return sum(1 for line in service.stdout.lines() if line.startswith(start))


def test_set_up_line_and_before_any_document_only_the_channel_answers(service, tmp_path):
    doc = tmp_path / "a.graph"
    with service.ws(window_path(doc, 7, "old")) as ws:
        ws.send("istq/ld")
        bare(ws, b"istr")
        for request in ["save", "gbpq", "inlq/add/x", "lolq/chg/local#0#name/x", "pouq/P",
                        "pnaq/N"]:
            ws.send(request)
        ws.send("dslq")
        bare(ws, b"dslr")
        ws.send("escq")
        bare(ws, b"escr")
        ws.send("gmgq")
        assert data_reply(ws, b"gmgr") == b"Ladder"
        # Nothing listens for these yet.
        for request in ["resize/800/600", "delq", "edtq/ld#0/x", "mvbq/above", "mouseup/1/2",
                        "dgmq/1/2&&id", "refq/a/b", "destroywin"]:
            ws.send(request)
        ws.expect_silence()
    assert service.stdout.lines()[0] == "chanName: /ladder-diagram/7 old"
    service.stdout.wait_for("Error: ReadMessage failed ladder:")
    assert count_lines(service, NO_DOCUMENT) == 6
    assert not doc.exists()


@pytest.mark.parametrize("kind, written", [("ladder", True), ("LD", True), ("default", False)])
def test_a_new_document_writes_its_file_at_once_unless_default(service, tmp_path, kind, written):
    doc = tmp_path / "unit.graph"
    with service.ws(window_path(doc)) as ws:
        ws.send(f"newq/{kind}")
        ws.expect_silence()
        assert doc.exists() == written
        if written:
            assert doc.stat().st_size > 0
        ws.send("gmgq")
        assert data_reply(ws, b"gmgr") == b"Ladder"
        ws.send("pnaq/default")
        assert data_reply(ws, b"pnar") == b"unit"


def test_every_insert_is_acknowledged_then_drawn(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        for kind in LADDER_INSERTS:
            insert(ws, kind)
        # The palette kind is acknowledged and goes no further; so is a kind no one knows.
        ws.send("istq/fb")
        bare(ws, b"istr")
        ws.send("istq/nothing")
        bare(ws, b"istr")
        ws.expect_silence()
        ws.send("delq")
        display(ws)


def test_a_click_moves_the_cursor_mark(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        insert(ws, "ld")
        before = insert(ws, "ld")
        contacts = [first_rect(g) for g in groups(before, "LD")]
        cursor = first_rect(groups(before, "LDCursor")[0])
        other = next(p for p in contacts if abs(p["x"] - cursor["x"]) > 10)
        ws.send(f"mouseup/{other['x'] + 4}/{other['y'] + 4}")
        after = display(ws)
        moved = first_rect(groups(after, "LDCursor")[0])
        assert abs(moved["x"] - other["x"]) < 10 and moved != cursor


# Labels as the page may type them, and what the display list shows; the characters a page could
# take for markup are escaped. A request in a binary frame is read as text like any other.
LABELS = [
    ("start<1>&\"run\"", None, ["\\u003c", "\\u003e", "\\u0026", '\\"']),
    ("tab\there\x01\x1f", None, ["\\t", "\\u0001", "\\u001f"]),
    ("line\u2028para\u2029", None, ["\\u2028", "\\u2029"]),
    ("Grüße 温度 ✓", None, []),
    ("a/b//c", None, []),  # the value is the rest of the request
    ("", None, []),
    (b"ok\xff\xc3(end", "ok\ufffd\ufffd(end", []),  # not UTF-8
]


@pytest.mark.parametrize("value, shown, escapes", LABELS)
def test_label_edits_show_the_text_as_typed(service, tmp_path, value, shown, escapes):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        insert(ws, "ld")
        if isinstance(value, bytes):
            ws.send(b"edtq/ld#0/" + value)
        else:
            ws.send(f"edtq/ld#0/{value}")
        raw = data_reply(ws, b"dspr")
        assert texts(json.loads(raw.decode("utf-8")))["ld#0"] == (shown or value)
        for escape in escapes:
            assert escape.encode() in raw
        assert b"<" not in raw and b">" not in raw and b"&" not in raw


def test_rung_positions_follow_the_cursor(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        ws.send("gbpq")
        assert data_reply(ws, b"gbpr") == b"headtail"
        for _ in range(2):
            insert(ws, "block")
        ws.send("gbpq")
        assert data_reply(ws, b"gbpr") == b"tail"
        for want in [b"middle", b"head"]:
            ws.send("mvbq/above")
            display(ws)
            ws.send("gbpq")
            assert data_reply(ws, b"gbpr") == want
        insert(ws, "ld")
        # On an element rather than a rung.
        ws.send("gbpq")
        assert data_reply(ws, b"gbpr") == b"nil"


def test_unit_type_and_name_and_their_empty_texts(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "Motor.graph")
    with ws:
        for request, tag, want in [
            ("pouq/default", b"pour", b"Function Block"),
            ("pnaq/default", b"pnar", b"Motor"),
            ("pouq/Program", b"pour", b"Program"),
            ("pnaq/Pump<2>", b"pnar", b"Pump<2>"),
            ("pnaq/", b"pnar", b""),  # an empty name is a valid answer
            ("pouq/", b"pour", b""),
            ("pouq/default", b"pour", b""),
        ]:
            ws.send(request)
            assert data_reply(ws, tag) == want
        # The window goes on answering.
        insert(ws, "ld")


def entry(var_id, name="???", type_="???"):
    return {"id": var_id, "name": name, "type": type_}


@pytest.mark.parametrize("command, kind, tag", [
    ("inlq", "in", b"inlr"), ("oulq", "out", b"oulr"), ("iolq", "inout", b"iolr"),
    ("lolq", "local", b"lolr")])
def test_variable_lists(service, tmp_path, command, kind, tag):
    ws, _ = open_window(service, tmp_path / "a.graph")
    k = kind
    with ws:
        for request, want in [
            ("list", []),  # any other operation changes nothing and answers the list
            (f"add/{k}#9", [entry(f"{k}#0")]),  # an empty list takes the first entry anyway
            (f"new/{k}#0", [entry(f"{k}#0"), entry(f"{k}#1")]),
            (f"add/{k}#0", [entry(f"{k}#0"), entry(f"{k}#2"), entry(f"{k}#1")]),
            (f"chg/{k}#2#name/speed", [entry(f"{k}#0"), entry(f"{k}#2", "speed", ""),
                                       entry(f"{k}#1")]),
            (f"chg/{k}#2#type/ARRAY[0..1] OF INT/x",
             [entry(f"{k}#0"), entry(f"{k}#2", "speed", "ARRAY[0..1] OF INT/x"),
              entry(f"{k}#1")]),
            (f"del/{k}#0", [entry(f"{k}#2", "speed", "ARRAY[0..1] OF INT/x"), entry(f"{k}#1")]),
            (f"del/{k}#7", [entry(f"{k}#2", "speed", "ARRAY[0..1] OF INT/x"), entry(f"{k}#1")]),
        ]:
            ws.send(f"{command}/{request}")
            assert json.loads(data_reply(ws, tag)) == want, request
        # Too few fields for the operation: ignored with a line, no reply.
        for short in [f"{command}", f"{command}/add", f"{command}/chg/{k}#1#name"]:
            ws.send(short)
        ws.expect_silence()
    assert count_lines(service, "Error: window request without its fields:") == 3


def test_a_palette_block_is_drawn_before_setr(small_service, home, tmp_path):
    ws, _ = open_window(small_service, tmp_path / "a.graph")
    with ws:
        ws.send(f"setq/{local_file(home)}1")
        drawn = display(ws)
        assert "Debounce" in json.dumps(drawn)
        assert data_reply(ws, b"setr") == b""
        ws.expect_silence()


def test_an_empty_palette_id_ends_the_window(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        ws.send("setq/")
        service.stdout.wait_for("Error: select fb data failed")
        for request in ["istq/ld", "escq", "resize/800/600", "gbpq"]:
            ws.send(request)
        ws.expect_silence()
        ws.ping()


def test_escape_and_line_are_answered_alone(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        ws.send("escq")
        ws.send("dslq")
        bare(ws, b"escr")
        bare(ws, b"dslr")
        ws.expect_silence()


def test_save_close_and_reopen_show_the_same_picture(service, tmp_path):
    doc = tmp_path / "Main.graph"
    ws, _ = open_window(service, doc)
    with ws:
        for kind in ["ld", "or", "coil", "block", "ldn", "coils"]:
            insert(ws, kind)
        for request in ["edtq/ld#0/start", "edtq/coil_#2/run<1>"]:
            ws.send(request)
            display(ws)
        for request, tag in [("pouq/Program", b"pour"), ("pnaq/Main", b"pnar"),
                             ("inlq/add/x", b"inlr"), ("inlq/chg/in#0#name/start", b"inlr"),
                             ("lolq/add/x", b"lolr")]:
            ws.send(request)
            data_reply(ws, tag)
        picture = save(ws)
    ws, reopened = reopen(service, doc, "ladder", b"Ladder")
    with ws:
        assert reopened == picture
        for request, tag, want in [
            ("pouq/default", b"pour", b"Program"), ("pnaq/default", b"pnar", b"Main"),
            # The name is a contact's label, whose type the variable took.
            ("inlq/list", b"inlr", b'[{"id":"in#0","name":"start","type":"BOOL"}]'),
            ("lolq/list", b"lolr", b'[{"id":"local#0","name":"???","type":"???"}]'),
            ("oulq/list", b"oulr", b"[]"), ("iolq/list", b"iolr", b"[]")]:
            ws.send(request)
            assert data_reply(ws, tag) == want


UNKNOWN = [
    ("selectinput/10/20", "[selectinput 10 20]"),
    ("isinblank/1/2/3", "[isinblank 1 2 3]"),
    ("nothing", "[nothing]"),
    ("/", "[ ]"),
    # Named like replies: the channel ignores payloads it does not read.
    ("pouname/1/2", "[pouname 1 2]"),
    ("senddisplaylist/1/2", "[senddisplaylist 1 2]"),
    ("getblockpos/1/2", "[getblockpos 1 2]"),
    ("inlist/1/2", "[inlist 1 2]"),
    ("esc/1/2", "[esc 1 2]"),
    ("insert/1/2", "[insert 1 2]"),
    ("selectfb/1/2", "[selectfb 1 2]"),
]


def test_unknown_requests_are_printed_and_forwarded(service, tmp_path):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        for request, fields in UNKNOWN:
            ws.send(request)
            service.stdout.wait_for("Error: Unknown event: " + fields)
        ws.expect_silence()
        # Forwarded as an event with a point: the window redraws on "winupdate".
        ws.send("winupdate/3/4")
        service.stdout.wait_for("Error: Unknown event: [winupdate 3 4]")
        display(ws)


def test_a_document_path_may_hold_an_ampersand(service, tmp_path):
    folder = tmp_path / "R&D"
    folder.mkdir()
    doc = folder / "pump&co.graph"
    with service.ws(window_path(doc, 4)) as ws:
        ws.send("newq/ladder")
        ws.send("pnaq/default")
        assert data_reply(ws, b"pnar") == b"pump&co"
    assert service.stdout.lines()[0] == "chanName: /ladder-diagram/4 new"
    assert doc.stat().st_size > 0
    assert sorted(os.listdir(folder)) == ["pump&co.graph"]


@pytest.mark.parametrize("second", ["newq/ladder", "opnq/ladder"])
def test_a_second_document_replaces_the_first(service, tmp_path, second):
    ws, _ = open_window(service, tmp_path / "a.graph")
    with ws:
        insert(ws, "ld")
        ws.send(second)
        ws.send("resize/800/600")
        display(ws)
        insert(ws, "ld")
        # The first document would have answered once more.
        ws.expect_silence()
        ws.send("inlq/add/x")
        assert data_reply(ws, b"inlr") == b'[{"id":"in#0","name":"???","type":"???"}]'
        ws.expect_silence()


@pytest.mark.parametrize("kind", ["ladder", "FBD"])
def test_a_failed_save_prints_one_line_and_the_window_goes_on(service, tmp_path, kind):
    doc = tmp_path / "missing" / "a.graph"
    with service.ws(window_path(doc)) as ws:
        # The new document's own save and the page's: two failures.
        ws.send(f"newq/{kind}")
        ws.send("save")
        ws.send("pnaq/default")
        assert data_reply(ws, b"pnar") == b"a"
        ws.expect_silence()
    service.stdout.wait_for("Error: ReadMessage failed ladder:")
    lines = [line for line in service.stdout.lines() if "save" in line.lower()]
    assert len(lines) == 2 and all(line.startswith("Error: save failed: ") for line in lines)
    assert not (tmp_path / "missing").exists()


def test_a_closed_window_leaves_nothing_on_its_topic(service, tmp_path):
    doc = tmp_path / "a.graph"
    ws, _ = open_window(service, doc)
    ws.close()
    service.stdout.wait_for("Error: ReadMessage failed ladder:")
    # The same window name again: only the new connection's channel is on the topic.
    with service.ws(window_path(doc, 0, "old")) as again:
        again.send("resize/800/600")
        again.send("istq/ld")
        bare(again, b"istr")
        again.expect_silence()
