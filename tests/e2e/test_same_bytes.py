"""Two builds side by side, in practice the Windows service under Wine and the Linux one: for the
same requests the same bytes in every reply of a diagram window (display lists included), in the
saved documents and in the exported texts and archives. The start-up time of each and the reply
time of a small edit are printed beside each other (pytest -s shows them).

PLC_E2E_OTHER_BIN names the second build, beside PLC_COMPANION_BIN; its file tells its system.
"""

import gzip
import os
import shutil
import statistics
import time

import pytest

import systems
from palette_helpers import DEFS, reply
from plc_service import Service, service_binary
from test_export import export, only_entry

OTHER = os.environ.get("PLC_E2E_OTHER_BIN")

pytestmark = pytest.mark.skipif(
    not OTHER, reason="PLC_E2E_OTHER_BIN names no second build to compare with")

# A request both windows answer, and nothing else: the replies before its answer are those of
# the requests before it.
SENTINEL = "pnaq/default"

LADDER = [
    "newq/ladder", "resize/800/600", "istq/ld", "edtq/ld#0/start", "istq/or", "istq/coil",
    "edtq/coil_#2/run<1>", "istq/ldn", "istq/newbranch", "istq/branchdown", "istq/coils",
    "istq/block", "istq/ld", "edtq/ld#6/Grüße 温度", "mouseup/60/60", "istq/ldr",
    "mvbq/above", "gbpq", "delq", "inlq/add/x", "inlq/chg/in#0#name/start",
    "inlq/chg/in#0#type/BOOL", "oulq/add/x", "oulq/chg/out#0#name/run", "lolq/add/x",
    "pouq/Program", "dslq", "escq", "resize/1024/700",
] + [f"edtq/ld#0/start{i}" for i in range(10)] + ["edtq/ld#0/start", "save"]

# {block} is the palette id of the shared library's first block.
FBD = [
    "newq/FBD", "resize/800/600", "dgmq/200/110&&{block}", "dgeq/200/110&&{block}",
    "dgmq/500/110&&{block}", "dgeq/500/110&&{block}", "mousedown/330/120", "mouseup/330/120",
    "mousedown/480/120", "mouseup/480/120", "dslq", "mousedown/250/150", "mouseup/250/150",
    "mousedown/250/150", "mousemove/310/215", "mouseup/310/215", "escq", "lolq/add/x",
    "lolq/chg/local#0#name/speed", "pouq/Program", "resize/900/650", "save",
]


class Side:
    """One build's service, its project folder and the timings taken of it."""

    def __init__(self, system, binary, tmp_path, index):
        self.system = system
        self.home = system.new_home(tmp_path, f"home-{index}")
        self.project = tmp_path / f"project-{index}"
        self.project.mkdir()
        self.service = Service(self.home, system=system, binary=binary).start()
        self.edit_seconds = []

    def path(self, name):
        return self.system.request_path(self.project / name)

    def close(self):
        self.service.stop()
        self.system.drop_home(self.home)


@pytest.fixture
def sides(tmp_path):
    made = []
    try:
        for index, (system, binary) in enumerate([(systems.TARGET, service_binary()),
                                                  (systems.for_binary(OTHER), OTHER)]):
            made.append(Side(system, binary, tmp_path, index))
        yield made
    finally:
        for side in made:
            side.close()
        print("\nstart-up (to the first answer) and a label edit's reply, median:")
        for side in made:
            edit = statistics.median(side.edit_seconds) * 1000 if side.edit_seconds else 0
            print(f"  {side.system.name:8} start-up {side.service.start_seconds * 1000:7.1f} ms, "
                  f"edit {edit:6.2f} ms ({len(side.edit_seconds)} edits)")


def replies(ws):
    """Every message up to the sentinel's answer and its "eofr"."""
    ws.send(SENTINEL)
    got = []
    while True:
        message = ws.recv()
        if isinstance(message, bytes) and message.startswith(b"pnar"):
            assert ws.recv() == b"eofr"
            return got
        got.append(message)


def run_script(side, name, script, block=None):
    """Runs the script in a new window on the document `name`; returns the replies of each
    request, in order."""
    answers = []
    with side.service.ws(f"/ladder-diagram/0&{side.path(name)}&new") as ws:
        for request in script:
            request = request.format(block=block)
            start = time.monotonic()
            ws.send(request)
            got = replies(ws)
            if request.startswith("edtq/"):
                side.edit_seconds.append(time.monotonic() - start)
            answers.append((request, got))
    return answers


def assert_same(left, right, what):
    for (request, a), (_, b) in zip(left, right):
        assert a == b, f"{what}: the replies to {request!r} differ"
    assert len(left) == len(right)


def assert_same_exports(sides, name):
    archives = [export(side.service, f"{side.path(name)},{side.system.request_path(side.project)}")
                for side in sides]
    texts = [only_entry(archive, name + ".st") for archive in archives]
    assert texts[0] and texts[1] == texts[0]
    written = []
    for side in sides:
        with open(os.path.join(side.service.temp_dir, name + ".st"), "rb") as f:
            written.append(f.read())
    assert written[0] == texts[0].encode() and written[1] == written[0]
    assert gzip.decompress(archives[1]) == gzip.decompress(archives[0])
    assert archives[1] == archives[0]


def saved(side, name):
    with open(side.project / name, "rb") as f:
        return f.read()


def test_a_ladder_session_gives_the_same_bytes(sides):
    runs = [run_script(side, "Main.graph", LADDER) for side in sides]
    assert_same(*runs, "ladder")
    assert saved(sides[1], "Main.graph") == saved(sides[0], "Main.graph")
    assert_same_exports(sides, "Main.graph")


def test_an_fbd_session_gives_the_same_bytes(sides, tmp_path):
    # One library file for both, named alike: a path from the root names the same file on
    # Windows too, on the drive of the service's current folder, which under Wine is the
    # host's root.
    library = tmp_path / "shared.def"
    shutil.copy(os.path.join(DEFS, "small.def"), library)
    palettes = []
    for side in sides:
        with side.service.ws("/fblist") as ws:
            ws.send(f"rlfq/{library}")
            palettes.append(reply(ws, b"fblr"))
    assert palettes[1] == palettes[0]
    runs = [run_script(side, "Flow.graph", FBD, block=f"{library}1") for side in sides]
    assert_same(*runs, "FBD")
    assert saved(sides[1], "Flow.graph") == saved(sides[0], "Flow.graph")
    assert_same_exports(sides, "Flow.graph")
