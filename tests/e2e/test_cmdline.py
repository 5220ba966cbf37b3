"""Options: help, the parser's errors, the accepted forms, and what start-up does with them."""

import re
import socket
import subprocess

import pytest

from plc_service import LOG_LINE, free_port, run_service, service_binary, service_env
from systems import TARGET

# Every option in declaration order: name, value word, help text, default as the usage shows it.
OPTIONS = [
    ("repo", "value", "Repository addresses, e.g. https://fb-repo.example.com", None),
    ("port", "int", "Port", "5000"),
    ("bind", "string", "Bind", '"127.0.0.1"'),
    ("cert", "string", "Certificate file", '"cert.pem"'),
    ("key", "string", "Private Key file", '"key.pem"'),
    ("pattern", "string", "e.g. black", '"black"'),
    ("hashpath", "string", "Hash path", None),
    ("signeddefs", "string", "Signed DEFS", None),
    ("origin", "value", "Allowed WebSocket origins, e.g. https://ide.example.com",
     '"http://localhost", "http://127.0.0.1"'),
]


def usage_entries(text):
    """{name: (value word, help line)} from a usage text."""
    lines = text.splitlines()
    entries = {}
    for i, line in enumerate(lines):
        m = re.match(r"^  -(\S+) (\S+)$", line)
        if m:
            entries[m.group(1)] = (m.group(2), lines[i + 1].strip())
    return entries


def assert_full_usage(text):
    entries = usage_entries(text)
    assert list(entries) == [name for name, *_ in OPTIONS]
    for name, word, help_text, default in OPTIONS:
        got_word, got_help = entries[name]
        assert got_word == word, name
        expected = help_text if default is None else f"{help_text} (default {default})"
        assert got_help == expected, name


@pytest.mark.parametrize("flag", ["-h", "-help", "--help", "--h", "-help=yes"])
def test_help_prints_every_option_and_exits_0(flag, home):
    result = run_service([flag], home)
    assert result.returncode == 0
    assert_full_usage(result.stdout)


@pytest.mark.parametrize("args, message", [
    (["-port", "abc"], 'invalid value "abc" for option -port: not an integer'),
    (["-port=5000x"], 'invalid value "5000x" for option -port: not an integer'),
    (["-port", "99999999999999999999"], "for option -port: value out of range"),
    (["-port", ""], 'invalid value "" for option -port: not an integer'),
    (["-nosuch"], "unknown option: -nosuch"),
    (["--nosuch=1"], "unknown option: -nosuch"),
    (["-port"], "option needs a value: -port"),
    (["-bind", "127.0.0.1", "-repo"], "option needs a value: -repo"),
    (["---port", "1"], "bad option syntax: ---port"),
    (["-=x"], "bad option syntax: -=x"),
    (["-origin", "ide.example.com"], 'invalid value "ide.example.com" for option -origin'),
])
def test_bad_command_line_exits_2_with_message_and_usage(args, message, home):
    result = run_service(args, home)
    assert result.returncode == 2
    assert result.stdout == ""
    first, _, rest = result.stderr.partition("\n")
    assert message in first
    assert_full_usage(rest)


@pytest.mark.parametrize("form", ["-port=N", "--port N", "--port=N", "-port N"])
def test_port_option_forms(form, make_service):
    port = free_port()
    svc = make_service(args=form.replace("N", str(port)).split(), port=port, pass_port=False)
    assert svc.http("GET", "/").status == 200


@pytest.mark.parametrize("args", [
    ["-repo", "http://127.0.0.1:9/a", "-repo", "http://127.0.0.1:9/b"],
    ["-repo=http://127.0.0.1:9/a", "--repo", "http://127.0.0.1:9/b", "-signeddefs", "sig"],
    # cert and key name nothing that exists: they have no effect.
    ["-cert", "/nonexistent/cert.pem", "-key=/nonexistent/key.pem", "-pattern", "White"],
    ["-hashpath", "hp", "-origin", "http://a.example", "-origin", "https://b.example:1"],
])
def test_options_are_accepted(args, make_service):
    svc = make_service(args=args)
    assert svc.http("GET", "/").status == 200
    assert svc.alive()


@pytest.mark.parametrize("tail", [
    ["stray", "-nosuch", "-port", "abc"],
    ["--", "-nosuch"],
    ["-", "-port=abc"],
])
def test_arguments_after_the_first_non_option_are_ignored(tail, make_service):
    svc = make_service(args=tail)
    assert svc.http("GET", "/").status == 200
    assert svc.alive()


LISTENING = "Listening on "


def startup_failure_lines(stderr):
    """The log lines of a failed or warned start, without those of the library load that
    precedes it and the line that says the service listens."""
    return [line for line in stderr.splitlines()
            if not LOG_LINE.match(line)
            or not line[len("2006/01/02 15:04:05 "):].startswith(("FBList", LISTENING))]


@pytest.mark.parametrize("bind, listened", [
    (None, "127.0.0.1"),
    ("localhost", "127.0.0.1"),
    ("0.0.0.0", "0.0.0.0"),
])
def test_a_started_service_logs_once_where_it_listens(bind, listened, make_service):
    if bind == "localhost" and not localhost_resolves():
        pytest.skip('"localhost" does not resolve here')
    svc = make_service(args=[] if bind is None else ["-bind", bind])
    assert svc.http("GET", "/").status == 200
    svc.stderr.wait_for(re.compile(LISTENING))
    lines = [line for line in svc.stderr.lines() if LISTENING in line]
    assert len(lines) == 1 and LOG_LINE.match(lines[0]), lines
    assert lines[0][len("2006/01/02 15:04:05 "):] == f"{LISTENING}{listened}:{svc.port}"


def test_second_instance_on_a_busy_port_logs_one_line_and_exits_1(service):
    result = run_service(["-port", str(service.port)], service.home)
    assert result.returncode == 1
    assert result.stdout == ""
    lines = startup_failure_lines(result.stderr)
    assert len(lines) == 1
    assert LOG_LINE.match(lines[0])
    assert f"127.0.0.1:{service.port}" in lines[0]
    # The reason is the system's text: Linux's says "in use"; Windows's has other words.
    assert ": bind: " in lines[0]
    if not TARGET.is_windows:
        assert "in use" in lines[0]
    assert LISTENING not in result.stderr
    assert service.http("GET", "/").status == 200


@pytest.mark.parametrize("args", [["-port", "70000"], ["-port", "-1"], ["-bind", "999.1.2.3"]])
def test_an_address_that_cannot_be_listened_on_logs_one_line_and_exits_1(args, home):
    result = run_service(args, home)
    assert result.returncode == 1
    lines = startup_failure_lines(result.stderr)
    assert len(lines) == 1 and LOG_LINE.match(lines[0]), result.stderr


def test_non_loopback_bind_starts_with_one_warning(make_service):
    svc = make_service(args=["-bind", "0.0.0.0"])
    assert svc.http("GET", "/").status == 200
    line = svc.stderr.wait_for(re.compile("without any authentication"))
    assert LOG_LINE.match(line) and "0.0.0.0" in line
    assert len(startup_failure_lines("\n".join(svc.stderr.lines()))) == 1


def localhost_resolves():
    try:
        return bool(socket.getaddrinfo("localhost", None, socket.AF_INET))
    except OSError:
        return False


@pytest.mark.skipif(not localhost_resolves(), reason='"localhost" does not resolve here')
def test_loopback_bind_by_name_starts_without_warning(make_service):
    svc = make_service(args=["-bind", "localhost"])
    assert svc.http("GET", "/").status == 200
    assert startup_failure_lines("\n".join(svc.stderr.lines())) == []
