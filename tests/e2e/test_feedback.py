"""The feedback card in the real window: a problem report with the capture of the window reaches a
loopback stand-in of the feedback endpoint; a window off every monitor cannot be captured."""

import base64
import http.server
import json
import struct
import threading

from tansel_e2e import TEST_BINARY, CallFailed, SessionTestCase


class FeedbackEndpoint:
    """Answers 202 to a POST on /feedback, with the headers a cross-origin page needs."""

    def __init__(self):
        self.received: list[tuple[dict, bytes]] = []
        endpoint = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def cors(self):
                self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
                self.send_header("Access-Control-Allow-Methods", "POST")
                self.send_header("Access-Control-Allow-Headers", "Content-Type, X-Tansel-Client")

            def do_OPTIONS(self):  # noqa: N802 - the name http.server calls
                self.send_response(204)
                self.cors()
                self.end_headers()

            def do_POST(self):  # noqa: N802
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                endpoint.received.append((dict(self.headers), body))
                self.send_response(202 if self.path == "/feedback" else 404)
                self.cors()
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *_):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}/feedback"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def png_size(data: bytes) -> tuple[int, int]:
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return struct.unpack(">II", data[16:24])


class FeedbackTest(SessionTestCase):
    endpoint: FeedbackEndpoint

    @classmethod
    def setUpClass(cls):
        cls.endpoint = FeedbackEndpoint()
        cls.session_options = {"binary": TEST_BINARY,
                               "extra_env": {"TANSEL_FEEDBACK_ADDRESS": cls.endpoint.address}}
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.endpoint.close()

    def test_a_problem_with_the_capture_reaches_the_endpoint(self):
        app = self.app
        rect = app.window_rect()
        app.wait_for("!!document.querySelector('[data-feedback-button]')")
        app.click(app.find("[data-feedback-button]"))
        app.wait_for("!document.querySelector('[data-feedback-card]').classList.contains('closed')")
        self.assertTrue(app.execute(
            "return document.activeElement === document.querySelector('[data-feedback-message]')"))
        app.click(app.find("[data-kind=problem]"))
        app.wait_for("!!document.querySelector('[data-feedback-capture]')")
        app.click(app.find("[data-feedback-capture]"))
        app.wait_for("!!document.querySelector('.feedback-thumb img')")
        app.type_text(app.find("[data-feedback-message]"), "The plan froze after a drag.")
        app.click(app.find("[data-feedback-send]"))
        app.wait_until(lambda: self.endpoint.received or None)
        app.wait_for("!!document.querySelector('.feedback-sent')")

        headers, body = self.endpoint.received[0]
        self.assertEqual(headers["Content-Type"], "application/json")
        self.assertEqual(headers["X-Tansel-Client"], app.invoke("app_version"))
        message = json.loads(body)
        self.assertEqual(list(message), ["kind", "message", "locale", "appVersion", "tech", "image"])
        self.assertEqual(message["kind"], "problem")
        self.assertEqual(message["message"], "The plan froze after a drag.")
        self.assertEqual(message["appVersion"], headers["X-Tansel-Client"])
        self.assertEqual(message["tech"]["os"], "Linux")
        self.assertEqual(message["image"]["name"], "Tansel.png")
        self.assertEqual(message["image"]["type"], "image/png")
        self.assertEqual(png_size(base64.b64decode(message["image"]["data"])),
                         (rect["width"], rect["height"]))

    def test_a_window_off_every_monitor_cannot_be_captured(self):
        app = self.app
        before = app.window_rect()
        try:
            app.set_window_rect(x=20000, y=20000)
            app.wait_until(lambda: app.window_rect()["x"] > 10000 or None)
            with self.assertRaises(CallFailed) as failure:
                app.invoke("capture_window")
            self.assertTrue(failure.exception.text.startswith("capture: no monitor contains the point"),
                            failure.exception.text)
            app.wait_until(lambda: "capture_window failed: capture: no monitor contains" in app.log_text()
                           or None)
        finally:
            app.set_window_rect(x=before["x"], y=before["y"])
