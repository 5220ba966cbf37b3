"""The Structured-Text export "/local-service": a document built and saved over the window
channel, exported into the service folder and answered as a gzip-compressed tar archive, read
back with the standard library; export names, and refusals that answer the empty archive and
write nothing anywhere."""

import gzip
import io
import os
import shutil
import subprocess
import tarfile

import pytest

from systems import TARGET, request_path
from window_helpers import bare, data_reply, display, insert, open_window, reopen

FIXTURES = os.environ.get("PLC_FIXTURES_DIR", os.path.join(os.path.dirname(__file__), "..",
                                                           "fixtures"))
ONE_RUNG = os.path.join(FIXTURES, "objstream", "graph", "ladder-one-rung.graph")
THREE_RUNGS = os.path.join(FIXTURES, "objstream", "graph", "ladder-three-rungs.graph")

# The unit of the program "Main": input start, output run, a contact "start" and a coil "run".
SECTIONS = ("\n  VAR_INPUT\n    start : BOOL;\n  END_VAR\n"
            "\n  VAR_OUTPUT\n    run : BOOL;\n  END_VAR\n"
            "\n  VAR_IN_OUT\n  END_VAR\n"
            "\n  VAR\n  END_VAR\n")
MAIN_PROGRAM = "\nPROGRAM  Main" + SECTIONS + " \n  run  :=  ( start ) ;\nEND_PROGRAM\n"
MAIN_FUNCTION_BLOCK = ("FUNCTION_BLOCK  Main" + SECTIONS + " \n  run  :=  ( start ) ;"
                       "\nEND_FUNCTION_BLOCK\n")

# The unit of ladder-one-rung.graph.
ONE_RUNG_TEXT = ("\nPROGRAM  OneRung\n  VAR_INPUT\n    Start : BOOL;\n  END_VAR\n"
                 "\n  VAR_OUTPUT\n    Motor : BOOL;\n  END_VAR\n"
                 "\n  VAR_IN_OUT\n  END_VAR\n\n  VAR\n  END_VAR\n"
                 " \n  Motor  :=  ( Start ) ;\nEND_PROGRAM\n")


# What the window connection prints: its name, and its end when the page closes it.
WINDOW_LINES = ("chanName: ", "Error: ReadMessage failed ladder: ")


def export(service, payload):
    """One "cvtq" request on a connection of its own; answers the archive bytes. A payload of
    bytes goes as a binary message."""
    with service.ws("/local-service") as ws:
        ws.send(b"cvtq" + payload if isinstance(payload, bytes) else "cvtq" + payload)
        got = ws.recv()
        assert isinstance(got, bytes) and got[:4] == b"cvtr", got[:40]
        ws.expect_silence()  # no "eofr" after an export
    return got[4:]


def entries(archive):
    """The entries of the archive as (member, data), read by the standard tar reader."""
    with tarfile.open(fileobj=io.BytesIO(archive), mode="r:gz") as tar:
        return [(m, tar.extractfile(m).read()) for m in tar.getmembers()]


def only_entry(archive, name):
    """The text of the archive's one entry, which must be a regular file of that name with the
    decided fields."""
    found = entries(archive)
    assert len(found) == 1, [m.name for m, _ in found]
    member, data = found[0]
    assert member.name == name
    assert member.isreg() and member.mode == 0o644 and member.mtime == 0
    assert (member.uid, member.gid, member.uname, member.gname) == (0, 0, "", "")
    assert member.size == len(data)
    return data.decode("utf-8")


def assert_empty_archive(archive):
    assert gzip.decompress(archive) == bytes(1024)


def tree(root):
    """Every file and folder under root, with the files' contents."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.join(folder, d)] = None
        for f in files:
            path = os.path.join(folder, f)
            with open(path, "rb") as fh:
                found[path] = fh.read()
    return found


def build_main(ws, unit_type):
    """The program "Main" of the worked example, over the window channel, saved."""
    if unit_type is not None:
        ws.send(f"pouq/{unit_type}")
        assert data_reply(ws, b"pour") == unit_type.encode()
    insert(ws, "ld")
    ws.send("edtq/ld#0/start")
    display(ws)
    insert(ws, "coil")
    ws.send("edtq/coil_#1/run")
    display(ws)
    for request, tag in [("inlq/add/x", b"inlr"), ("inlq/chg/in#0#name/start", b"inlr"),
                         ("inlq/chg/in#0#type/BOOL", b"inlr"), ("oulq/add/x", b"oulr"),
                         ("oulq/chg/out#0#name/run", b"oulr"),
                         ("oulq/chg/out#0#type/BOOL", b"oulr")]:
        ws.send(request)
        data_reply(ws, tag)
    ws.send("save")
    ws.expect_silence()


def test_the_worked_unit_exported_and_a_second_export_replaces_it(service, tmp_path):
    project = tmp_path / "proj"
    project.mkdir()
    doc = project / "Main.graph"
    written = os.path.join(service.temp_dir, "Main.graph.st")
    payload = f"{request_path(doc)},{request_path(project)}"
    ws, _ = open_window(service, doc)
    with ws:
        # A new document keeps the default unit type: a function block.
        build_main(ws, None)
        ws.send("pouq/default")
        assert data_reply(ws, b"pour") == b"Function Block"
        archive = export(service, payload)
        assert only_entry(archive, "Main.graph.st") == MAIN_FUNCTION_BLOCK
        with open(written, encoding="utf-8") as f:
            assert f.read() == MAIN_FUNCTION_BLOCK
        assert oct(os.stat(written).st_mode & 0o777) == oct(0o644)

        ws.send("pouq/Program")
        assert data_reply(ws, b"pour") == b"Program"
        ws.send("save")
        ws.expect_silence()
    archive = export(service, payload)
    assert only_entry(archive, "Main.graph.st") == MAIN_PROGRAM
    with open(written, encoding="utf-8") as f:
        assert f.read() == MAIN_PROGRAM
    assert sorted(os.listdir(service.temp_dir)) == ["Main.graph.st"]
    # The export prints nothing but its "R:" line.
    exports = [line for line in service.stdout.lines() if not line.startswith(WINDOW_LINES)]
    assert exports == [f"R: cvtq{payload}"] * 2


def test_an_fbd_document_exports_as_fbd(service, tmp_path):
    # A new FBD document has no box yet: its unit is the empty text, still exported as one entry.
    doc = tmp_path / "Mixer.graph"
    ws, _ = open_window(service, doc, kind="FBD")
    with ws:
        ws.send("gmgq")
        assert data_reply(ws, b"gmgr") == b"FBD"
    archive = export(service, f"{request_path(doc)},{request_path(tmp_path)}")
    assert only_entry(archive, "Mixer.graph.st") == ""
    assert os.path.getsize(os.path.join(service.temp_dir, "Mixer.graph.st")) == 0


def test_other_commands_are_answered_star_then_eofr(service):
    with service.ws("/local-service") as ws:
        for message, command in [("list", "list"), ("ab", "ab"), ("", ""), ("cvt", "cvt"),
                                 ("CVTQ/x,/", "CVTQ")]:
            ws.send(message)
            bare(ws, ("starInvalid cmd from agent! " + command).encode())
            bare(ws, b"eofr")
        ws.expect_silence()
    service.stdout.wait_for("R: CVTQ")
    assert [line for line in service.stdout.lines() if line.startswith("R:")] == [
        "R: list", "R: ab", "R: ", "R: cvt", "R: CVTQ/x,/"]


def place(path):
    """A copy of the one-rung reference document at path, with its folders ("\\" separates
    folders too on Windows)."""
    if TARGET.is_windows:
        path = path.replace("\\", "/")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(ONE_RUNG, path)


LONG_FOLDER = "f" * 60
LONG_FILE = "n" * 70

# The document's path under the project folder, the folder made in the service folder first,
# the entry's name, and where the file lands in the service folder.
NAMES = [
    ("/pump.graph", None, "pump.graph.st", "pump.graph.st"),
    ("\\pump.graph", None, "pump.graph.st", "pump.graph.st"),
    ("/\\pump.graph", None, "pump.graph.st", "pump.graph.st"),
    ("/sub/pump.graph", "sub", "sub/pump.graph.st", "sub/pump.graph.st"),
    ("/sub\\pump.graph", "sub", "sub\\pump.graph.st", "sub/pump.graph.st"),
    (f"/{LONG_FOLDER}/{LONG_FILE}.graph", LONG_FOLDER, f"{LONG_FOLDER}/{LONG_FILE}.graph.st",
     f"{LONG_FOLDER}/{LONG_FILE}.graph.st"),
    ("/" + "n" * 120 + ".graph", None, "n" * 120 + ".graph.st", "n" * 120 + ".graph.st"),
]


@pytest.mark.parametrize("under, folder, name, lands", NAMES,
                         ids=["slash", "backslash", "both", "subfolder", "backslash-subfolder",
                              "long-split", "long-extended"])
def test_export_names(service, tmp_path, under, folder, name, lands):
    project = str(tmp_path / "proj")
    # On Linux "\" is part of a file name; the document is where the path names it.
    place(project + under)
    if folder:
        os.makedirs(os.path.join(service.temp_dir, folder))
    root = request_path(project)
    archive = export(service, f"{root}{under},{root}")
    if TARGET.is_windows:
        # There "\" separates folders, and the archive's entries separate them with "/".
        name = name.replace("\\", "/")
    assert only_entry(archive, name) == ONE_RUNG_TEXT
    with open(os.path.join(service.temp_dir, lands), encoding="utf-8") as f:
        assert f.read() == ONE_RUNG_TEXT


# Payloads, written with {p} for the project folder, each of a document that can be read.
REFUSED = [
    ("not-a-prefix", "{p}/pump.graph,{p}/other", "/pump.graph"),
    ("two-commas", "{p}/pump.graph,{p},x", "/pump.graph"),
    ("no-payload", "", "/pump.graph"),
    ("dotdot", "{p}/../proj/pump.graph,{p}", "/pump.graph"),
    ("dotdot-inside", "{p}/sub/../../proj/pump.graph,{p}", "/pump.graph"),
    ("dotdot-backslash", "{p}/..\\pump.graph,{p}", "/..\\pump.graph"),
    ("backslash-dotdot-backslash", "{p}\\..\\pump.graph,{p}", "\\..\\pump.graph"),
    ("absolute", "{p}//sub/pump.graph,{p}", "/sub/pump.graph"),
    ("absolute-backslash", "{p}/\\\\sub\\pump.graph,{p}", "/\\\\sub\\pump.graph"),
    ("drive-letter", "{p}/C:\\pump.graph,{p}", "/C:\\pump.graph"),
    ("stream", "{p}/pump.graph:x,{p}", "/pump.graph:x"),
    ("missing-subfolder", "{p}/nosub/pump.graph,{p}", "/nosub/pump.graph"),
    ("not-a-document", "{p}/none.graph,{p}", None),
]


@pytest.mark.parametrize("payload, document", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_refusals_answer_the_empty_archive_and_write_nothing(service, tmp_path, payload,
                                                             document):
    project = str(tmp_path / "proj")
    place(project + "/pump.graph")
    os.makedirs(project + "/sub")
    if document:
        place(project + document)
    before = tree(str(tmp_path))
    assert_empty_archive(export(service, payload.format(p=request_path(project))))
    assert tree(str(tmp_path)) == before
    assert not os.path.exists("/sub/pump.graph.st")


# Document paths under the project folder whose names are not ASCII, and the folder made in the
# service folder first.
UNICODE_NAMES = [
    ("Pumpe Süd.graph", None),
    ("泵站/控制程序.graph", "泵站"),
    ("ポンプ" * 20 + ".graph", None),
]


@pytest.mark.parametrize("under, folder", UNICODE_NAMES, ids=["umlaut", "cjk-subfolder", "long"])
def test_names_that_are_not_ascii_are_kept_byte_for_byte(service, tmp_path, under, folder):
    project = str(tmp_path / "proj")
    place(os.path.join(project, under))
    if folder:
        os.makedirs(os.path.join(service.temp_dir, folder))
    name = under + ".st"
    archive = export(service, f"{project}/{under},{project}")
    assert only_entry(archive, name) == ONE_RUNG_TEXT
    # The extended header holds the name as its UTF-8 bytes.
    tar = gzip.decompress(archive)
    assert tar[156:157] == b"x"
    assert b" path=" + name.encode("utf-8") + b"\n" in tar[512:1024]
    if shutil.which("tar"):
        listed = subprocess.run(["tar", "--quoting-style=literal", "-tzf", "-"], input=archive,
                                capture_output=True, check=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8"))
        assert listed.stdout == name.encode("utf-8") + b"\n"
    with open(os.path.join(service.temp_dir, name), encoding="utf-8") as f:
        assert f.read() == ONE_RUNG_TEXT


def test_a_name_the_archive_cannot_hold_writes_nothing(service, tmp_path):
    if TARGET.is_windows:
        pytest.skip("Windows names files in Unicode: every name it has, an archive can hold")
    # On this system a file name may be any bytes; an archive entry's name is UTF-8.
    project = os.fsencode(str(tmp_path / "proj"))
    place(project + b"/bad\xff.graph")
    before = tree(str(tmp_path))
    assert_empty_archive(export(service, project + b"/bad\xff.graph," + project))
    assert tree(str(tmp_path)) == before
    assert os.listdir(service.temp_dir) == []


def cut_after_unit_name():
    """The one-rung document cut short after its unit's name: the text-id table and the variable
    lists are missing, while the rung and the unit's name and type are whole."""
    with open(ONE_RUNG, "rb") as f:
        data = f.read()
    return data[:data.index(b"OneRung") + len(b"OneRung")]


def second_rung_damaged():
    """The three-rung document with a byte of its second rung's stream changed, so that the rung
    list ends after the first rung."""
    with open(THREE_RUNGS, "rb") as f:
        data = bytearray(f.read())
    at = data.rindex(b"*ladder_display.Block", 0, data.index(b"Block2"))
    data[at + 1] = ord("X")
    return bytes(data)


@pytest.mark.parametrize("damaged", [cut_after_unit_name, second_rung_damaged],
                         ids=["variable-lists-missing", "rung-list-cut"])
def test_a_document_that_did_not_load_whole_is_not_exported(service, tmp_path, damaged):
    project = tmp_path / "proj"
    project.mkdir()
    doc = project / "pump.graph"
    doc.write_bytes(damaged())
    before = tree(str(tmp_path))
    assert_empty_archive(export(service, f"{doc},{project}"))
    assert tree(str(tmp_path)) == before
    service.stdout.wait_for(f"Error: Document did not load whole: {doc}")
    # A window still opens it, and keeps the original at its first save.
    ws, _ = reopen(service, doc, "ladder", b"Ladder")
    with ws:
        ws.send("save")
        ws.expect_silence()
    with open(f"{doc}.bak", "rb") as f:
        assert f.read() == damaged()


def test_a_request_is_logged_on_one_line_of_bounded_length(service, tmp_path):
    project = str(tmp_path / "proj")
    with service.ws("/local-service") as ws:
        # A line break in the request does not make a second request of the log.
        ws.send(f"cvtq{project}/a\nR: cvtq{project}/b.graph,{project}")
        got = ws.recv()
        assert got[:4] == b"cvtr"
        assert_empty_archive(got[4:])
        # 15 MB of line breaks and other bytes: the reply is as ever, the log one short line.
        frame = b"list" + b"\n\x00\xff" * 5_000_000
        ws.send(frame)
        bare(ws, b"starInvalid cmd from agent! list")
        bare(ws, b"eofr")
        ws.send("done")
        bare(ws, b"starInvalid cmd from agent! done")
        bare(ws, b"eofr")
    service.stdout.wait_for("R: done")
    shown = "list" + "\\n\\x00\\xff" * ((4096 - 4) // 3)
    assert service.stdout.lines() == [
        f"R: cvtq{project}/a\\nR: cvtq{project}/b.graph,{project}",
        f"R: {shown} ... ({len(frame) - 4096} more bytes)",
        "R: done",
    ]
