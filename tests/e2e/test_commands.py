"""The command channel through the real shell: what reaches the dispatcher's entry, how answers
and failures come back, which names and callers are refused, and events to the page."""

import os
import unittest

from tansel_e2e import TEST_BINARY, Session


class CommandChannelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = Session(binary=TEST_BINARY)
        cls.app.wait_for("document.readyState === 'complete' && !!window.__TANSEL__")

    @classmethod
    def tearDownClass(cls):
        cls.app.close()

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
            ("plugin:process|exit", None, "the command plugin:process|exit is not allowed"),
            ("plugin:updater|download_and_install", None,
             "the command plugin:updater|download_and_install is not allowed"),
            ("plugin:window|set_size", None, "the command plugin:window|set_size is not allowed"),
            ("plugin:menu|new", None, "unknown command plugin:menu|new"),
            ("test_describe", [1, 2], "invalid arguments: expected a JSON object"),
        ]
        for name, args, text in cases:
            with self.subTest(name=name):
                outcome = self.app.invoke_raw(name, args)
                self.assertFalse(outcome.ok)
                self.assertEqual(outcome.error, text)

    def test_shell_answers_its_own_commands(self):
        self.assertEqual(self.app.invoke("plugin:app|version"), "0.3.3")
        self.assertEqual(self.app.invoke("plugin:app|name"), "Tansel")
        self.assertEqual(self.app.invoke("plugin:app|identifier"), "com.tansel.desktop")

    def test_concurrent_calls_each_get_their_own_answer(self):
        answers = self.app.execute_async(
            """
            const done = arguments[0];
            Promise.all(Array.from({ length: 64 }, (_, i) =>
              window.__TANSEL__.invoke("test_describe", { i }).then((seen) => seen.args.i)))
              .then(done, (e) => done(String(e)));
            """)
        self.assertEqual(answers, list(range(64)))

    def test_events_reach_the_listeners_of_their_name_only(self):
        payload = {"text": "</script> \"q\" \\ \u2028 é", "n": [1, 2.5, None]}
        got = self.app.execute_async(
            """
            const [payload, done] = arguments;
            const seen = [];
            const shell = window.__TANSEL__;
            Promise.all([shell.listen("test://ping", (p) => seen.push(p)),
                         shell.listen("test://other", () => seen.push("wrong"))])
              .then(async ([ping, other]) => {
                await shell.invoke("test_emit", { event: "test://ping", payload });
                const waitFor = async (n) => { while (seen.length < n)
                  await new Promise((r) => setTimeout(r, 5)); };
                await waitFor(1);
                shell.unlisten(ping);
                shell.unlisten(other);
                await shell.invoke("test_emit", { event: "test://ping", payload: "late" });
                await new Promise((r) => setTimeout(r, 100));
                done(seen);
              }, (e) => done(String(e)));
            """, payload)
        self.assertEqual(got, [payload])


if __name__ == "__main__":
    unittest.main()
