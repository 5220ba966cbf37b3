"""A real browser opens a diagram window: headless Chromium loads the small test page of
tests/browser from a loopback origin, the page asks "/ws" for a window, makes a ladder document,
inserts a contact and paints the display lists into SVG."""

import functools
import http.server
import os
import shutil
import threading
import urllib.parse

import pytest

from plc_service import free_port
from systems import request_path

PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser")
CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")

# Flags for a machine without network: background networking makes headless start-up hang. The
# driver speaks to the browser over a pipe, not over a port that it would look up as "localhost",
# which a machine without a hosts file (a bare Debian root) cannot resolve.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run",
                  "--remote-debugging-pipe"]


@pytest.fixture
def page_origin():
    """The test page served by a small HTTP server on loopback; yields its origin."""
    handler = functools.partial(QuietHandler, directory=PAGE_DIR)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}"
    server.shutdown()
    server.server_close()
    thread.join(5)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def missing(reason):
    """Skips the test on a machine without the browser; in CI, where scripts/install-deps has
    installed it, a missing browser fails the test instead of passing it unseen."""
    if os.environ.get("CI"):
        pytest.fail(f"{reason}, though CI installs it (scripts/install-deps)")
    pytest.skip(f"{reason} (scripts/install-deps installs it)")


@pytest.fixture
def browser(tmp_path):
    if not CHROMIUM or not CHROMEDRIVER:
        missing("chromium or chromedriver is not installed")
    try:
        from selenium import webdriver
    except ImportError:
        missing("python3-selenium is not installed")
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common import utils

    class DriverService(Service):
        """Reaches the driver at the loopback address rather than at "localhost" (see above)."""

        @property
        def service_url(self):
            return f"http://127.0.0.1:{self.port}"

        def is_connectable(self):
            return utils.is_connectable(self.port, "127.0.0.1")

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    profile = tmp_path / "chromium-profile"
    profile.mkdir()
    options.add_argument(f"--user-data-dir={profile}")
    driver = webdriver.Chrome(service=DriverService(CHROMEDRIVER), options=options)
    try:
        yield driver
    finally:
        driver.quit()


def test_the_page_paints_the_rung_and_the_new_contact(make_service, page_origin, browser,
                                                      tmp_path):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    service = make_service(origin=page_origin)
    doc = tmp_path / "Main.graph"
    doc.write_bytes(b"")
    query = urllib.parse.urlencode({"port": service.port, "doc": request_path(doc)})
    browser.get(f"{page_origin}/window.html?{query}")
    body = browser.find_element(By.TAG_NAME, "body")
    # The first list draws the new document, the second the document with its contact.
    WebDriverWait(browser, 30).until(lambda _: body.get_attribute("data-status") == "drawn 2")
    assert body.get_attribute("data-tags").split() == ["dspr", "eofr", "istr", "dspr", "eofr"]

    svg = browser.find_element(By.ID, "diagram")
    rung = svg.find_elements(By.CSS_SELECTOR, 'g[data-cmd="Block"]')
    assert len(rung) == 1
    assert rung[0].find_elements(By.CSS_SELECTOR, "rect")
    assert "Block1" in [t.text for t in rung[0].find_elements(By.CSS_SELECTOR, "text")]
    assert svg.find_elements(By.CSS_SELECTOR, 'g[data-cmd="LD"] rect')
    label = svg.find_element(By.CSS_SELECTOR, 'text[data-id="ld#0"]')
    assert label.text == "!!!"
    assert service.stdout.wait_for("chanName:").startswith("chanName: /ladder-diagram/0 new")
