"""Files named as the page names them on the service's system: on Windows with drive letters and
"\\" (the forms C:\\, C:/, Z:\\ and Z:/ of one file all name that file), names beyond ASCII on
either system, and the service folder in the home folder (on Windows the profile folder)."""

import json
import os
import shutil

import pytest

from palette_helpers import DEFS, description, entries_for, local_file, reply
from systems import TARGET, request_path
from test_export import ONE_RUNG, export, only_entry
from window_helpers import data_reply, display, insert, open_window, reopen, save

windows_only = pytest.mark.skipif(
    not TARGET.is_windows, reason="drive letters and the profile folder are Windows's own")

# Each form a page on Windows may name one file in: drive C:, or the host's root Z: under Wine,
# with either separator.
FORMS = [("C", "\\"), ("C", "/"), ("Z", "\\"), ("Z", "/")]


def label(ws, text_id, text):
    ws.send(f"edtq/{text_id}/{text}")
    return display(ws)


@windows_only
def test_every_form_of_a_path_names_the_same_document(service, home):
    # A project in the service's home folder: on drive C:, and through the host's root on Z:.
    project = home / "proj"
    project.mkdir()
    doc = project / "Main.graph"
    names = [request_path(doc, drive=d, separator=s) for d, s in FORMS]
    roots = [request_path(project, drive=d, separator=s) for d, s in FORMS]

    # The first form makes the document; each other form reopens what the one before it saved
    # and adds a contact.
    ws, _ = open_window(service, names[0])
    with ws:
        insert(ws, "ld")
        label(ws, "ld#0", "start")
        insert(ws, "coil")
        label(ws, "coil_#1", "run")
        picture = save(ws)
    for number, name in enumerate(names[1:], start=1):
        ws, reopened = reopen(service, name, "ladder", b"Ladder", number=number)
        with ws:
            assert reopened == picture, name
            insert(ws, "ld")
            picture = save(ws)
    assert os.listdir(project) == ["Main.graph"]

    mark = len(service.stdout.lines())
    with service.ws("/ws") as page:
        for number, name in enumerate(names):
            page.send(f'evtq/ld/"{name}"')
            assert page.recv() == f'window/"/ladder-diagram/{number}&{name}&old"'.encode()
    size = os.path.getsize(doc)
    sizes = [line for line in service.stdout.lines()[mark:] if line.startswith("fi: ")]
    assert sizes == [f"fi: size {size}"] * len(FORMS)

    texts = [only_entry(export(service, f"{name},{root}"), "Main.graph.st")
             for name, root in zip(names, roots)]
    assert "run" in texts[0] and texts == [texts[0]] * len(FORMS)
    assert sorted(os.listdir(os.path.join(str(home), "Temp"))) == ["Main.graph.st"]


# The document's place under the project folder as a page on Windows sends it, the folder made in
# the service folder first, the entry's name (the archive separates folders with "/"), and where
# the file lands in the service folder.
BACKSLASH_NAMES = [
    ("\\pump.graph", None, "pump.graph.st", "pump.graph.st"),
    ("\\sub\\pump.graph", "sub", "sub/pump.graph.st", "sub/pump.graph.st"),
    ("\\sub/deeper\\pump.graph", "sub/deeper", "sub/deeper/pump.graph.st",
     "sub/deeper/pump.graph.st"),
]


@windows_only
@pytest.mark.parametrize("under, folder, name, lands", BACKSLASH_NAMES,
                         ids=["top", "subfolder", "mixed"])
def test_export_of_a_document_named_with_backslashes(service, tmp_path, under, folder, name,
                                                     lands):
    project = tmp_path / "proj"
    doc = tmp_path / ("proj" + under.replace("\\", "/"))
    os.makedirs(doc.parent)
    shutil.copy(ONE_RUNG, doc)
    if folder:
        os.makedirs(os.path.join(service.temp_dir, folder))
    root = request_path(project)
    text = only_entry(export(service, f"{root}{under},{root}"), name)
    assert "PROGRAM  OneRung" in text
    with open(os.path.join(service.temp_dir, lands), encoding="utf-8") as f:
        assert f.read() == text


@windows_only
def test_the_service_folder_is_in_the_profile_folder(small_service, home, tmp_path):
    # The service's home folder is the user's profile folder (USERPROFILE), which Wine keeps
    # in the prefix: the -hashpath folder of this test lies there.
    assert os.path.dirname(str(home)) == TARGET.profile
    location = local_file(home)
    assert location.startswith(TARGET.profile_text + "/")
    with small_service.ws("/fblist") as ws:
        ws.send("fblq")
        assert json.loads(reply(ws, b"fblr")) == entries_for(description("small"), location)
    doc = tmp_path / "Main.graph"
    ws, _ = open_window(small_service, doc)
    ws.close()
    export(small_service, f"{request_path(doc)},{request_path(tmp_path)}")
    assert sorted(os.listdir(small_service.temp_dir)) == ["Main.graph.st", "tarvoos-fw.def"]


# A folder and a document named beyond ASCII: accents, CJK, and a character beyond the basic
# plane (two UTF-16 units on Windows).
PROJECT = "Projekt Süd"
DOCUMENT = "温度 Regler 𝄞.graph"


def test_documents_named_beyond_ascii_are_saved_reopened_and_named_as_sent(service, tmp_path):
    project = tmp_path / PROJECT
    project.mkdir()
    doc = project / DOCUMENT
    ws, _ = open_window(service, doc)
    with ws:
        insert(ws, "ld")
        label(ws, "ld#0", "Grüße")
        ws.send("pnaq/default")
        assert data_reply(ws, b"pnar").decode() == DOCUMENT[:-len(".graph")]
        picture = save(ws)
    # The host sees the file under the same name, in UTF-8.
    assert os.listdir(project) == [DOCUMENT]
    ws, reopened = reopen(service, doc, "ladder", b"Ladder")
    with ws:
        assert reopened == picture
    with service.ws("/ws") as page:
        page.send(f'evtq/ld/"{request_path(doc)}"')
        assert page.recv().decode() == f'window/"/ladder-diagram/0&{request_path(doc)}&old"'
    service.stdout.wait_for(f"fi: size {os.path.getsize(doc)}")


def test_a_service_folder_named_beyond_ascii(make_service, tmp_path):
    # As under a profile folder of a user named beyond ASCII.
    home = TARGET.new_home(tmp_path, "Jürgen 温度")
    try:
        os.makedirs(os.path.join(str(home), "Temp"))
        shutil.copy(os.path.join(DEFS, "small.def"),
                    os.path.join(str(home), "Temp", "tarvoos-fw.def"))
        svc = make_service(home=home)
        with svc.ws("/fblist") as ws:
            ws.send("fblq")
            assert json.loads(reply(ws, b"fblr")) == entries_for(description("small"),
                                                                 local_file(home))
        doc = tmp_path / "Main.graph"
        ws, _ = open_window(svc, doc)
        ws.close()
        only_entry(export(svc, f"{request_path(doc)},{request_path(tmp_path)}"), "Main.graph.st")
        assert os.path.exists(os.path.join(str(home), "Temp", "Main.graph.st"))
        svc.stop()
    finally:
        TARGET.drop_home(home)
