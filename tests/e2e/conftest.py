"""Fixtures of the end-to-end tests: a running service with a private service folder, on the
system that PLC_E2E_TARGET names (systems.py)."""

import os
import shutil

import pytest

import systems
from palette_helpers import DEFS
from plc_service import Service

# The exit status of a run whose every test was skipped, so that CTest shows the file as skipped
# rather than passed (tests/CMakeLists.txt names it as the tests' SKIP_RETURN_CODE).
ALL_SKIPPED = 77


def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    stats = reporter.stats if reporter is not None else {}
    if exitstatus == 0 and stats.get("skipped") and not stats.get("passed"):
        session.exitstatus = ALL_SKIPPED


def pytest_report_header(config):
    return f"service system: {systems.TARGET.name}"


@pytest.fixture
def home(tmp_path):
    """An empty home folder for one service: the folder that holds its service folder "Temp"
    (under Wine a hashpath of the test's own in the profile folder, made and removed here)."""
    path = systems.TARGET.new_home(tmp_path)
    yield path
    systems.TARGET.drop_home(path)


@pytest.fixture
def service(home):
    """A running service on a free loopback port, allowing plc_service.ALLOWED_ORIGIN."""
    with Service(home) as svc:
        yield svc


@pytest.fixture
def make_service(home):
    """Starts services with options of the test's choice: make_service(args=[...], ...) takes
    the arguments of plc_service.Service; every service started is stopped at the end."""
    started = []

    def start(**kwargs):
        kwargs.setdefault("home", home)
        svc = Service(**kwargs)
        started.append(svc)
        return svc.start()

    yield start
    for svc in started:
        svc.stop()


@pytest.fixture
def small_service(home, make_service):
    """A running service whose local definitions file is the small reference library."""
    os.makedirs(os.path.join(home, "Temp"), exist_ok=True)
    shutil.copy(os.path.join(DEFS, "small.def"), os.path.join(home, "Temp", "tarvoos-fw.def"))
    return make_service()


@pytest.fixture
def plc(tmp_path, monkeypatch):
    """A PLC simulator on a pseudo-terminal, offered to services started after it."""
    from plc_sim import PlcSimulator

    sim = PlcSimulator(tmp_path)
    with systems.TARGET.offered_port(sim) as port:
        monkeypatch.setenv("PLC_COMPANION_PORTS", port)
        yield sim
    sim.close()


@pytest.fixture
def device_service(plc, make_service):
    """A running service that finds the simulated PLC as its serial port."""
    return make_service()
