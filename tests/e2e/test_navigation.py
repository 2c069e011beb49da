"""The window stays on the application's own pages: other addresses are refused, new windows
are never made, and web links the writer follows open in the system browser."""

import http.server
import os
import tempfile
import threading
import time
import unittest
from pathlib import Path

from tansel_e2e import E2EError, SessionTestCase


class CountingServer:
    """A loopback HTTP server that counts the requests it receives."""

    def __init__(self):
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the standard library's name
                owner.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(b"<p>elsewhere</p>")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class NavigationTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        cls.stubs = tempfile.TemporaryDirectory()
        cls.opened = Path(cls.stubs.name) / "opened"
        stub = Path(cls.stubs.name) / "xdg-open"
        # Records each argument on a line of its own, as the browser launcher received it.
        stub.write_text(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >>'{cls.opened}'\n"
                        f"echo --- >>'{cls.opened}'\n")
        stub.chmod(0o755)
        cls.server = CountingServer()
        cls.session_options = {"extra_env": {"PATH": f"{cls.stubs.name}:{os.environ['PATH']}"}}
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.server.close()
        cls.stubs.cleanup()

    def opened_lines(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def add_link(self, href, target=None):
        return self.app.execute(
            """
            const [href, target] = arguments;
            document.querySelectorAll("a.test-link").forEach((a) => a.remove());
            const a = document.createElement("a");
            a.className = "test-link";
            a.href = href;
            if (target) a.target = target;
            a.textContent = "a link";
            // Above whatever the library view shows at that moment (a notice, a veil).
            a.style = "position:fixed;left:100px;top:100px;font-size:40px;z-index:2147483647";
            document.body.append(a);
            return a;
            """, href, target)

    def url_once_the_driver_gives_up(self):
        # After a refused load the driver may still be waiting for it and answer the next
        # command with its own "timeout"; the page's address is asked again until it answers.
        deadline = time.monotonic() + 10
        while True:
            try:
                return self.app.url()
            except E2EError as error:
                if '"timeout"' not in str(error) or time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def element_id(self, element):
        return next(iter(element.values()))

    def test_other_addresses_are_refused(self):
        # The driver waits for a load that never comes; let it give up soon.
        self.app.command("POST", "/timeouts", {"pageLoad": 500})
        opened_before = self.opened_lines()
        for url in [self.server.url + "/page", "data:text/html,<p>x</p>", "about:blank",
                    "app://elsewhere/index.html"]:
            with self.subTest(url=url):
                try:
                    self.app.navigate(url)
                except Exception:  # noqa: BLE001 - the driver may report the refused load
                    pass
                self.assertEqual(self.url_once_the_driver_gives_up(), "app://localhost/index.html")
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.opened_lines(), opened_before)

    def test_script_cannot_open_windows_or_leave(self):
        self.app.execute(f"window.open('{self.server.url}/popup'); "
                         f"location.href = '{self.server.url}/away';")
        time.sleep(0.3)  # a refused load leaves no trace to wait for
        self.assertEqual(self.app.url(), "app://localhost/index.html")
        self.assertEqual(self.server.requests, [])
        self.assertEqual(len(self.app.command("GET", "/window/handles")), 1)

    def test_followed_web_links_open_in_the_browser_as_one_argument(self):
        cases = [(self.server.url + "/a?x=1&y=$(touch%20pwned)", "_blank"),
                 ("https://example.org/a b;'c'", None)]
        for href, target in cases:
            with self.subTest(href=href, target=target):
                before = len(self.opened_lines())
                link = self.add_link(href, target)
                expected = self.app.execute("return arguments[0].href", link)
                self.app.click(self.element_id(link))
                lines = self.app.wait_until(
                    lambda: self.opened_lines()[before:] if len(self.opened_lines()) >= before + 2 else None)
                self.assertEqual(lines, [expected, "---"])
                self.assertEqual(self.app.url(), "app://localhost/index.html")
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
