"""The command channel through the real shell: what reaches the dispatcher's entry, how answers
and failures come back, which names and callers are refused, and events to the page."""

import os
import unittest

from tansel_e2e import TEST_BINARY, Session, SessionTestCase


class CommandChannelTest(SessionTestCase):
    session_options = {"binary": TEST_BINARY}

    def test_json_arguments_reach_the_entry_intact(self):
        for args in [{}, {"id": "b1", "count": 9007199254740991},
                     {"title": "Ça « va » \u2028 \"quoted\" \\ \n", "nested": {"list": [1, None, True]}},
                     {"model": {"k" * 200: ["x" * 10000]}}]:
            with self.subTest(args=str(args)[:60]):
                seen = self.app.invoke("test_describe", args)
                self.assertEqual(seen["args"], args)
                self.assertEqual(seen["window"], "main")

    def test_raw_body_and_header_reach_the_entry_intact(self):
        for body in [bytes(range(256)) * 4, b"", os.urandom(1 << 20)]:
            with self.subTest(size=len(body)):
                seen = self.app.invoke("test_describe", body=body, headers={"book-id": "0b5e-Id"})
                self.assertEqual(bytes.fromhex(seen["raw"]), body)
                self.assertEqual(seen["headers"]["book-id"], "0b5e-Id")

    def test_raw_answer_arrives_as_bytes(self):
        body = os.urandom(300_000) + bytes(range(256))
        outcome = self.app.invoke_raw("test_echo_bytes", body=body)
        self.assertTrue(outcome.ok)
        self.assertEqual(outcome.raw, body)
        self.assertEqual(self.app.invoke_raw("test_echo_bytes", body=b"").raw, b"")

    def test_failure_arrives_as_the_bare_error_text(self):
        outcome = self.app.invoke_raw("test_fail")
        self.assertFalse(outcome.ok)
        self.assertEqual(outcome.error, "bad request: message too short")

    def test_refused_calls(self):
        cases = [
            ("nope", None, "unknown command nope"),
            ("Test_describe", None, "unknown command Test_describe"),
            ("", None, "unknown command "),
            ("process_exit", None, "the command process_exit is not allowed"),
            ("updater_download_and_install", None,
             "the command updater_download_and_install is not allowed"),
            ("window_set_size", None, "the command window_set_size is not allowed"),
            ("plugin:app|version", None, "unknown command plugin:app|version"),
            ("menu_new", None, "unknown command menu_new"),
            ("test_describe", [1, 2], "invalid arguments: expected a JSON object"),
        ]
        for name, args, text in cases:
            with self.subTest(name=name):
                outcome = self.app.invoke_raw(name, args)
                self.assertFalse(outcome.ok)
                self.assertEqual(outcome.error, text)

    def test_a_failure_kind_travels_beside_its_text(self):
        got = self.app.execute_async(
            """
            const done = arguments[0];
            const ask = (name, init) => fetch("/ipc/" + name, { method: "POST", ...init }).then(
              async (r) => [r.status, r.headers.get("Tansel-Error-Kind"), await r.text()]);
            const json = { headers: { "content-type": "application/json" }, body: "{}" };
            Promise.all([ask("test_fail", json), ask("book_open", json), ask("nope", json),
                         ask("process_exit", json),
                         ask("book_open", { ...json, body: JSON.stringify({ id: "nobody" }) }),
                         ask("library_list", json).then(([status, kind]) => [status, kind])])
              .then(done, (e) => done(String(e)));
            """)
        self.assertEqual(got, [
            [500, "badRequest", "bad request: message too short"],
            [400, "invalidArgs", "command book_open missing required key id"],
            [404, "unknownCommand", "unknown command nope"],
            [403, "notAllowed", "the command process_exit is not allowed"],
            [500, "unknownBook", "no book nobody in the library"],
            [200, None],
        ])

    def test_shell_answers_its_own_commands(self):
        self.assertEqual(self.app.invoke("app_version"), "0.3.3")
        self.assertEqual(self.app.invoke("app_name"), "Tansel")
        self.assertEqual(self.app.invoke("app_identifier"), "com.tansel.desktop")

    def test_concurrent_calls_each_get_their_own_answer(self):
        answers = self.app.execute_async(
            """
            const done = arguments[0];
            Promise.all(Array.from({ length: 64 }, (_, i) =>
              window.__tanselShell.invoke("test_describe", { i }).then((seen) => seen.args.i)))
              .then(done, (e) => done(String(e)));
            """)
        self.assertEqual(answers, list(range(64)))

    def test_events_reach_the_page_with_their_payload_intact(self):
        payload = {"text": "</script> \"q\" \\ \u2028 \u00e9", "n": [1, 2.5, None]}
        got = self.app.execute_async(
            """
            const [payload, done] = arguments;
            const before = window.__tanselEvent;
            const seen = [];
            window.__tanselEvent = (name, p) => seen.push([name, p]);
            const shell = window.__tanselShell;
            (async () => {
              await shell.invoke("test_emit", { event: "test://ping", payload });
              await shell.invoke("test_emit", { event: "test://other" });
              while (seen.length < 2) await new Promise((r) => setTimeout(r, 5));
              window.__tanselEvent = before;
              done(seen);
            })().catch((e) => done(String(e)));
            """, payload)
        self.assertEqual(got, [["test://ping", payload], ["test://other", None]])


class StartTest(unittest.TestCase):
    def test_the_page_calls_no_command_that_the_program_lacks(self):
        with Session() as app:
            app.wait_loaded()
            app.wait_for("document.documentElement.hasAttribute('data-started')", timeout=30)
            self.assertNotIn("unknown command", app.log_text())
            self.assertNotIn("is not allowed", app.log_text())


class CloseRequestTest(unittest.TestCase):
    HOLD = """
        window.__tanselEvent = (name) => {
          document.body.dataset.asked = (document.body.dataset.asked || "") + name + ";";
          return name === "window://close-requested";
        };
        setTimeout(() => window.__tanselShell.invoke("window_close"), 50);
        """

    def test_the_page_may_hold_a_close_and_end_it_itself(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(self.HOLD)
            app.wait_for("document.body.dataset.asked === 'window://close-requested;'")
            self.assertIsNone(app.wait_exit(0.3), "the held window closed")
            app.execute("setTimeout(() => window.__tanselShell.invoke('window_destroy'), 50);")
            self.assertEqual(app.wait_exit(10), 0)

    def test_a_second_close_while_held_closes_at_once(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(self.HOLD)
            app.wait_for("document.body.dataset.asked === 'window://close-requested;'")
            app.execute("setTimeout(() => window.__tanselShell.invoke('window_close'), 50);")
            self.assertEqual(app.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main()
