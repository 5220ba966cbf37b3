"""Runs the built service for end-to-end tests and talks to it over HTTP and WebSocket.

The service binary comes from the environment variable PLC_COMPANION_BIN, for the system that
PLC_E2E_TARGET names (systems.py: Linux, or Windows under Wine). Each Service runs on a free
loopback port with a service folder private to the test (a home folder of its own, or under Wine
a hashpath of its own in the profile folder) and accepts WebSocket upgrades from ALLOWED_ORIGIN.
Tests normally get one through the fixtures of conftest.py: `service` (a running service) and
`make_service` (start one with other options).
"""

import asyncio
import http.client
import os
import re
import socket
import subprocess
import tempfile
import threading
import time

import websockets
import websockets.client
import websockets.exceptions

import systems

# The page origin the harness allows; tests that need a foreign origin change the host or port.
ALLOWED_ORIGIN = "http://ide.test.example:8443"

# The prefix of every line of the service's log on standard error.
LOG_LINE = re.compile(r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} ")

START_TIMEOUT = 10.0

# The first line of every report of a sanitizer the service may be built with.
SANITIZER_REPORT = re.compile(r"^(WARNING|ERROR): (ThreadSanitizer|AddressSanitizer|LeakSanitizer)|"
                              r"runtime error: ")


def service_binary():
    path = os.environ.get("PLC_COMPANION_BIN")
    if not path:
        raise RuntimeError("PLC_COMPANION_BIN must name the built plc-companion")
    return path


def free_port():
    """A loopback port that nothing listens on at this moment."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def service_env(home, system=None):
    return (system or systems.TARGET).env(home)


def output_text(data):
    """The text of an output stream; a line may end in CRLF on Windows."""
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


def error_file():
    """A file for a process's standard error, and a reader of it from its start. Standard error
    goes to a file rather than a pipe: Wine hands its own standard error on to every program it
    starts, and the programs a service has Wine start on demand (the desktop, system services)
    would hold a pipe open long after the service ended."""
    fd, path = tempfile.mkstemp(prefix="plc-companion-stderr-")
    os.close(fd)
    writer = open(path, "ab")
    reader = open(path, "rb")
    os.unlink(path)
    return writer, reader


def run_service(args, home, timeout=10.0):
    """Runs the service to its end (for options that end it at once); returns CompletedProcess
    with the outputs as text."""
    target = systems.TARGET
    writer, reader = error_file()
    with writer, reader:
        result = subprocess.run(
            target.command(service_binary()) + target.hashpath_args(home) + list(args),
            env=service_env(home),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=writer,
            timeout=timeout,
        )
        result.stdout = output_text(result.stdout)
        result.stderr = output_text(reader.read())
    return result


class OutputLines:
    """Collects the lines of one output stream of a process as they arrive: from a pipe, or
    from a file that the process (`writer`) appends to, until it has ended."""

    def __init__(self, stream, writer=None):
        self._lines = []
        self._cond = threading.Condition()
        self._closed = False
        pump, args = (self._pump, (stream,)) if writer is None else (self._follow, (stream, writer))
        self._thread = threading.Thread(target=pump, args=args, daemon=True)
        self._thread.start()

    def _add(self, raw):
        with self._cond:
            self._lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
            self._cond.notify_all()

    def _close(self):
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def _pump(self, stream):
        for raw in iter(stream.readline, b""):
            self._add(raw)
        self._close()

    def _follow(self, stream, writer):
        pending = b""
        while True:
            # Looked at before the read, so that the last read has everything.
            ended = writer.poll() is not None
            chunk = stream.read()
            if chunk:
                *whole, pending = (pending + chunk).split(b"\n")
                for raw in whole:
                    self._add(raw)
            elif ended:
                break
            else:
                time.sleep(0.005)
        if pending:
            self._add(pending)
        self._close()

    def lines(self):
        """Every line so far."""
        with self._cond:
            return list(self._lines)

    def wait_for(self, match, timeout=5.0, start=0):
        """Waits for a line from index `start` on that matches and returns it.

        `match` is a text the line must begin with, a compiled regular expression to search for,
        or a function of the line. Fails with AssertionError when no line matches in time.
        """
        if isinstance(match, str):
            test = lambda line: line.startswith(match)
        elif hasattr(match, "search"):
            test = lambda line: match.search(line) is not None
        else:
            test = match
        deadline = time.monotonic() + timeout
        seen = start
        with self._cond:
            while True:
                for line in self._lines[seen:]:
                    if test(line):
                        return line
                seen = max(seen, len(self._lines))
                left = deadline - time.monotonic()
                if left <= 0 or (self._closed and seen == len(self._lines)):
                    raise AssertionError(
                        f"no line matching {match!r}; lines: {self._lines[start:]!r}")
                self._cond.wait(left)

    def wait_closed(self, timeout=5.0):
        """Waits for the end of the stream; true once it has ended."""
        self._thread.join(timeout)
        return not self._thread.is_alive()


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None


class Service:
    """One running service process. Use as a context manager or call start() and stop()."""

    def __init__(self, home, args=(), origin=ALLOWED_ORIGIN, port=None, pass_port=True,
                 start_timeout=START_TIMEOUT, system=None, binary=None, env=None):
        """`args` are further options. Unless pass_port is false, "-port" and a free port (or
        `port`) come first; `origin`, unless None, adds "-origin" and that origin. The service
        must answer within `start_timeout` seconds. `system` and `binary` name another build
        than the one under test (systems.for_system); `env` adds environment variables."""
        self.system = system or systems.TARGET
        self.binary = binary or service_binary()
        self.extra_env = dict(env or {})
        self.home = home
        self.start_timeout = start_timeout
        self.args = list(args)
        self.origin = origin
        self.port = port
        self.pass_port = pass_port
        self.process = None
        self.start_seconds = None
        self.stdout = None
        self.stderr = None

    @property
    def temp_dir(self):
        """The service folder, "Temp" in the home folder: on Linux that of an empty hashpath (the
        home folder, "/", "" and "/Temp"); under Wine the home folder is the test's hashpath in
        the profile folder."""
        return os.path.join(str(self.home), "Temp")

    def command(self):
        cmd = self.system.command(self.binary) + self.system.hashpath_args(self.home)
        if self.pass_port:
            cmd += ["-port", str(self.port)]
        if self.origin is not None:
            cmd += ["-origin", self.origin]
        return cmd + self.args

    def start(self):
        self.system.prepare()
        os.makedirs(self.temp_dir, exist_ok=True)
        chosen = self.port is None
        for _ in range(5):
            if chosen:
                self.port = free_port()
            self._spawn()
            if self._wait_ready():
                return self
            code = self.process.wait(5)
            stderr = "\n".join(self.stderr.lines())
            # Another program may have taken the free port in between: try a new one.
            if not (chosen and code == 1 and "in use" in stderr):
                raise AssertionError(f"service did not start (status {code}): {stderr}")
        raise AssertionError("service did not start: no free port")

    def _spawn(self):
        writer, self._stderr_stream = error_file()
        with writer:
            self.process = subprocess.Popen(
                self.command(),
                env={**service_env(self.home, self.system), **self.extra_env},
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=writer,
            )
        self.stdout = OutputLines(self.process.stdout)
        self.stderr = OutputLines(self._stderr_stream, writer=self.process)

    def _wait_ready(self):
        started = time.monotonic()
        deadline = started + self.start_timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                if self.http("GET", "/").status == 200 and self.process.poll() is None:
                    # From the start of the process to its first answer.
                    self.start_seconds = time.monotonic() - started
                    return True
            except OSError:
                pass
            time.sleep(0.005)
        raise AssertionError("service did not answer within %.0f s" % self.start_timeout)

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        closed = self.stdout.wait_closed()
        self.stderr.wait_closed()
        self._stderr_stream.close()
        # Closing a pipe that its reader still waits on would hang the test: left to the end.
        assert closed, "the service's standard output stayed open after it ended"
        self.process.stdout.close()
        # A service built with a sanitizer reports on standard error and goes on (or halts):
        # either way the test that drove it fails.
        reports = [line for line in self.stderr.lines() if SANITIZER_REPORT.search(line)]
        if reports:
            raise AssertionError("sanitizer report: " + "\n".join(self.stderr.lines()))

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait_threads_asleep(self, timeout=10.0):
        """Waits until every thread of the service is asleep at one moment (in a read, a wait or
        a pause). Once the service is known to have sent a request, it is then waiting for the
        answer rather than still on its way to the read."""
        tasks = "/proc/%d/task" % self.process.pid
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            states = []
            for tid in os.listdir(tasks):
                try:
                    with open(os.path.join(tasks, tid, "stat")) as f:
                        stat = f.read()
                except OSError:
                    continue  # the thread has just ended
                # The state follows the command name, which is in parentheses.
                states.append(stat[stat.rindex(")") + 2])
            if all(state == "S" for state in states):
                return
            time.sleep(0.005)
        raise AssertionError("the service's threads never all slept within %.0f s" % timeout)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def ws_url(self, path):
        return f"ws://127.0.0.1:{self.port}{path}"

    def http(self, method, path, headers=None, body=None, timeout=5.0):
        """One HTTP request on a connection of its own; redirects are not followed."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.putrequest(method, path, skip_accept_encoding=True)
            for key, value in (headers or {}).items():
                conn.putheader(key, value)
            if body is not None:
                conn.putheader("Content-Length", str(len(body)))
            conn.endheaders(body)
            resp = conn.getresponse()
            return Response(resp.status, resp.getheaders(), resp.read())
        finally:
            conn.close()

    def ws(self, path, origin=None, **options):
        """Opens a WebSocket on path with the allowed origin (or `origin`); see WsClient."""
        if origin is None:
            # A service started with the default origins allows the local page.
            origin = self.origin if self.origin is not None else "http://localhost"
        return WsClient(self.ws_url(path), origin, **options)

    def ws_refused(self, path, origin=None, **options):
        """Tries an upgrade that must be refused; returns the HTTP status of the refusal.
        origin=None sends no Origin header at all."""
        try:
            client = WsClient(self.ws_url(path), origin, **options)
        except websockets.exceptions.InvalidStatusCode as e:
            return e.status_code
        client.close()
        raise AssertionError(f"upgrade of {path} with origin {origin!r} was accepted")


class WsClient:
    """A blocking WebSocket client over the asyncio client of python3-websockets.

    Extra options go to websockets.client.connect (for example compression="deflate")."""

    def __init__(self, url, origin, timeout=10.0, **options):
        options.setdefault("compression", None)
        options.setdefault("ping_interval", None)
        options.setdefault("max_size", None)
        options.setdefault("close_timeout", 2)
        self._loop = asyncio.new_event_loop()

        # The client binds to the loop that is running when it is made, so make it in ours.
        async def open_connection():
            return await websockets.client.connect(
                url, origin=origin, open_timeout=timeout, **options)

        try:
            self.conn = self._run(open_connection(), timeout + 1)
        except BaseException:
            self._loop.close()
            raise

    def _run(self, awaitable, timeout):
        return self._loop.run_until_complete(asyncio.wait_for(awaitable, timeout))

    def send(self, message):
        """Sends one message: a str as a text message, bytes as a binary one."""
        self._run(self.conn.send(message), 30.0)

    def recv(self, timeout=10.0):
        """The next message (bytes for a binary message, str for text)."""
        return self._run(self.conn.recv(), timeout)

    def expect_silence(self, seconds=0.3):
        """Fails when a message arrives within `seconds`."""
        try:
            message = self._run(self.conn.recv(), seconds)
        except asyncio.TimeoutError:
            return
        raise AssertionError(f"unexpected message {message!r}")

    def ping(self, timeout=5.0):
        """Round trip of a ping: proves the service still reads this connection."""
        waiter = self._run(self.conn.ping(), timeout)
        self._run(waiter, timeout)

    def wait_closed(self, timeout=5.0):
        """Waits until the service closes the connection; returns the close code."""
        self._run(self.conn.wait_closed(), timeout)
        return self.conn.close_code

    @property
    def extensions(self):
        return self.conn.extensions

    @property
    def response_headers(self):
        return self.conn.response_headers

    def close(self):
        if self._loop.is_closed():
            return
        try:
            self._run(self.conn.close(), 5.0)
        finally:
            self._loop.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
