"""The system the service under test runs on: Linux itself, or Windows under Wine.

PLC_E2E_TARGET chooses it: "linux" (the default) or "windows"; PLC_COMPANION_BIN names the build
for that system (plc-companion, or plc-companion.exe). Everything in which the two differ for a
test is here: the command that starts the service, the home folder it will use and how a test
gets a service folder of its own there, how a request names a file of the test, and how the
simulated PLC is offered as a serial port.

Under Wine, all tests of a run share one prefix (PLC_E2E_WINEPREFIX, by default beside the
executable), made once under a lock so that test files run in parallel wait for the first one.
The service's home folder is the profile folder of the prefix, so each test gets a -hashpath of
its own there. Serial ports are offered through Wine's own port table: the prefix maps COM1 to
COM<PORT_SLOTS> onto links in a folder of the prefix, which a test points at its pseudo-terminal
before it starts the service; so the ports are in the system's port listing (made by Wine when its
server starts) as well as open by name. A test takes a slot under a lock of its own. COM1 is kept
for the tests of the system's own listing, which has the service take the first port it lists;
every other test names its port in PLC_COMPANION_PORTS. Wine maps the host's serial devices to
the numbers after the slots.
"""

import atexit
import contextlib
import fcntl
import itertools
import os
import pathlib
import pwd
import re
import shutil
import subprocess

LINUX = "linux"
WINDOWS = "windows"

# A text that names a file on Windows already: a drive letter and a separator.
WINDOWS_PATH = re.compile(r"^[A-Za-z]:[\\/]")

PORT_SLOTS = 16
LISTED_SLOT = 1


def _magic(path):
    try:
        with open(path, "rb") as f:
            return f.read(4)
    except OSError:
        return b""


def check_binary(path, system):
    """Fails clearly when a build for the other system is named: it would fail every test."""
    magic = _magic(path)
    want = b"MZ" if system == WINDOWS else b"\x7fELF"
    if magic and not magic.startswith(want):
        raise RuntimeError(f"{path} is not a {system} executable (PLC_E2E_TARGET={system})")


class Linux:
    name = LINUX
    is_windows = False
    # What the system says of a file that is not there.
    missing_file_texts = ("No such file or directory",)

    def prepare(self):
        pass

    def command(self, binary):
        return [binary]

    def env(self, home):
        env = dict(os.environ)
        env["HOME"] = str(home)
        return env

    def new_home(self, tmp_path, name="home"):
        path = tmp_path / name
        path.mkdir()
        return path

    def drop_home(self, home):
        pass  # inside the test's own temporary folder

    def hashpath_args(self, home):
        return []

    def service_folder_text(self, home):
        """The service folder as the service names it: its home folder, "/", the (empty)
        hashpath and "/Temp"."""
        return f"{home}//Temp"

    def request_path(self, path, drive=None, separator=None):
        return str(path)

    def absent_port(self, folder):
        return str(folder / "ttyACM9")

    @contextlib.contextmanager
    def offered_port(self, sim, listed=False):
        """Offers the simulator's line to services started inside; yields the value for
        PLC_COMPANION_PORTS (None for the listing, which Linux reads from /sys/class/tty, where
        no pseudo-terminal ever appears)."""
        if listed:
            raise RuntimeError("the Linux port listing holds hardware ports only")
        yield sim.path


class Windows:
    name = WINDOWS
    is_windows = True
    # Wine's text and Windows' own.
    missing_file_texts = ("File not found", "The system cannot find the file specified")

    def __init__(self, binary):
        self.binary = os.path.abspath(binary)
        default = os.path.join(os.path.dirname(self.binary), "e2e-wineprefix")
        self.prefix = os.path.abspath(os.environ.get("PLC_E2E_WINEPREFIX", default))
        self.ports = os.path.join(self.prefix, "plc-e2e-ports")
        self.user = pwd.getpwuid(os.getuid()).pw_name
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.profile = os.path.join(self.drive_c, "users", self.user)
        self.profile_text = "C:\\users\\" + self.user
        self.wine = (shutil.which("wine64") or
                     next((p for p in ["/usr/lib/wine/wine64"] if os.access(p, os.X_OK)), None) or
                     shutil.which("wine"))
        self._homes = itertools.count()
        self._prepared = False
        self._keeper = None

    def wine_env(self):
        env = dict(os.environ)
        env["WINEPREFIX"] = self.prefix
        env["WINEDEBUG"] = "-all"
        # A console prefix: no Mono or Gecko installers, no desktop integration.
        env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=d")
        return env

    def _wine(self, *args, check=True):
        return subprocess.run([self.wine, *args], env=self.wine_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=check,
                              timeout=300)

    def _wineserver(self, *args):
        server = shutil.which("wineserver") or "wineserver"
        return subprocess.run([server, *args], env=self.wine_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)

    def prepare(self):
        """Makes the prefix once, and keeps its session up while this test process runs; both
        under a lock, so that no service of a test process running beside this one starts the
        session instead."""
        if self._prepared and self._keeper.poll() is None:
            return
        if self.wine is None:
            raise RuntimeError("Wine (wine64) is not installed")
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        ready = os.path.join(self.prefix, "plc-e2e-ready")
        with open(self.prefix + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(ready):
                self._make_prefix()
                with open(ready, "w"):
                    pass
            self._keep_session()
        self._prepared = True

    def _keep_session(self):
        # The first program of a session starts Wine's server and system programs, which take
        # its outputs with them and hold them open after it ends: a service's output pipes
        # would never close. A command interpreter reading a pipe of this process, with no
        # outputs, is that first program instead and keeps every later start warm; it ends with
        # this process, when its input closes, and the session a few seconds after the last.
        self._keeper = subprocess.Popen([self.wine, "cmd"], env=self.wine_env(),
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        atexit.register(self._keeper.stdin.close)
        # Up once a program has run through.
        self._wine("cmd", "/c", "exit")

    def _make_prefix(self):
        os.makedirs(self.ports, exist_ok=True)
        self._wine("wineboot", "-i", check=False)
        table = os.path.join(self.ports, "ports.reg")
        with open(table, "w", encoding="utf-8") as f:
            f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n")
            for n in range(1, PORT_SLOTS + 1):
                f.write(f'"COM{n}"="{self.slot_link(n)}"\n')
        self._wine("reg", "import", self.request_path(table))
        # The port table is read when the server starts: end this one so the next start reads it.
        self._wineserver("-w")
        if not os.path.isdir(self.profile):
            raise RuntimeError(f"Wine made no profile folder {self.profile}")

    def slot_link(self, n):
        return os.path.join(self.ports, f"com{n}")

    def command(self, binary):
        """The command that runs a Windows program in the prefix's session."""
        self.prepare()
        return [self.wine, binary]

    def env(self, home):
        return self.wine_env()

    def new_home(self, tmp_path, name="home"):
        """A folder of the test's own in the profile folder: the hashpath names it."""
        self.prepare()
        path = pathlib.Path(self.profile) / f"e2e-{os.getpid()}-{next(self._homes)}-{name}"
        path.mkdir()
        return path

    def drop_home(self, home):
        shutil.rmtree(home, ignore_errors=True)

    def hashpath(self, home):
        return os.path.relpath(str(home), self.profile)

    def hashpath_args(self, home):
        return ["-hashpath", self.hashpath(home)]

    def service_folder_text(self, home):
        return f"{self.profile_text}/{self.hashpath(home)}/Temp"

    def request_path(self, path, drive=None, separator="\\"):
        """A file of this machine as a page on Windows names it: on C: when it lies in the
        prefix's drive_c, otherwise on Z:, which is the host's root. `drive` asks for the other
        form where both name the file (drive_c lies on Z: too); `separator` for "/". A text that
        is in a Windows form already is kept as it is."""
        if isinstance(path, str) and WINDOWS_PATH.match(path):
            return path
        path = os.path.abspath(str(path))
        inside = path == self.drive_c or path.startswith(self.drive_c + os.sep)
        if drive is None:
            drive = "C" if inside else "Z"
        if drive == "C":
            if not inside:
                raise ValueError(f"{path} is not on drive C:")
            rest = path[len(self.drive_c):] or "/"
        else:
            rest = path
        return drive + ":" + rest.replace("/", separator or "\\")

    def absent_port(self, folder):
        """A port that is not there. A bare COM name is taken as listed without a look (only
        an open can tell), so the missing port is named by a path, which is looked for."""
        return self.request_path(os.path.join(str(folder), "ttyACM9"))

    @contextlib.contextmanager
    def port_slot(self, listed=False):
        """Claims a port slot (COM1 for the listing, else the first free one) for the test;
        yields its name and the link Wine maps it onto, which is gone again at the end."""
        self.prepare()
        slots = [LISTED_SLOT] if listed else range(LISTED_SLOT + 1, PORT_SLOTS + 1)
        for n in slots:
            lock = open(self.slot_link(n) + ".lock", "w")
            try:
                # The listing slot is waited for; of the others any free one will do.
                fcntl.flock(lock, fcntl.LOCK_EX if listed else fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                lock.close()
                continue
            link = self.slot_link(n)
            try:
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(link)
                yield f"COM{n}", link
            finally:
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(link)
                lock.close()
            return
        raise RuntimeError(f"all {PORT_SLOTS - 1} port slots of {self.prefix} are taken")

    @contextlib.contextmanager
    def offered_port(self, sim, listed=False):
        """Points a port slot at the simulator's line; yields the port's name for
        PLC_COMPANION_PORTS, or None for the listing."""
        with self.port_slot(listed) as (name, link):
            os.symlink(os.ttyname(sim.slave), link)
            yield None if listed else name


def _current():
    name = os.environ.get("PLC_E2E_TARGET", LINUX).lower()
    binary = os.environ.get("PLC_COMPANION_BIN")
    if name == LINUX:
        if binary:
            check_binary(binary, LINUX)
        return Linux()
    if name == WINDOWS:
        if not binary:
            raise RuntimeError("PLC_COMPANION_BIN must name the built plc-companion.exe")
        check_binary(binary, WINDOWS)
        return Windows(binary)
    raise RuntimeError(f"PLC_E2E_TARGET is {name!r}: it may be {LINUX!r} or {WINDOWS!r}")


def for_binary(binary):
    """The system a build given by path runs on, told by its file format (the side-by-side tests
    run two builds)."""
    magic = _magic(binary)
    if magic.startswith(b"MZ"):
        return Windows(binary)
    if magic.startswith(b"\x7fELF"):
        return Linux()
    raise RuntimeError(f"{binary} is neither a Windows nor a Linux executable")


TARGET = _current()


def request_path(path, **form):
    """How a request of the page names the file at `path` on the system under test."""
    return TARGET.request_path(path, **form)
