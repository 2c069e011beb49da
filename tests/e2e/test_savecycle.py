"""The main road through the real program: a book is written, journaled, saved and trimmed, and
what reached the crash journal survives `kill -9`. The book is edited through its document (the
page's automation hook), not through an editor view."""

import json
import os
import signal
import struct
import subprocess
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import Profile, Session

HERE = Path(__file__).resolve().parent

# Notes every command call of the page with its time and named arguments.
SPY = """
window.__calls = [];
const original = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = String(input);
  if (url.includes('/ipc/')) {
    const body = init && typeof init.body === 'string' ? JSON.parse(init.body) : null;
    window.__calls.push({ name: url.split('/ipc/')[1], at: performance.now(), body });
  }
  return original(input, init);
};
"""

# Reads the saved book file's text, as a later opening would find it without its journal.
SAVED_TEXTS = """
const response = await fetch('/ipc/book_open', { method: 'POST',
  headers: { 'content-type': 'application/json' }, body: JSON.stringify({ id: arguments[0] }) });
return window.__tanselTest.textsOf(new Uint8Array(await response.arrayBuffer()));
"""


def started(app: Session) -> None:
    app.wait_loaded()
    app.wait_for("document.documentElement.hasAttribute('data-started') && !!window.__tanselTest",
                 timeout=20)


def run(app: Session, body: str, *args):
    """Runs an async function body in the page with `T` the automation hook; answers its value."""
    script = ("const done = arguments[arguments.length - 1];"
              "const T = window.__tanselTest;"
              f"(async (...arguments) => {{ {body} }})(...Array.from(arguments).slice(0, -1))"
              ".then((value) => done({ value }), (error) => done({ error: String(error) }));")
    answer = app.execute_async(script, *args)
    if "error" in answer:
        raise AssertionError(f"the page failed: {answer['error']}\n{app.log_text()[-2000:]}")
    return answer.get("value")


def journal_count(app: Session, book_id: str) -> int:
    return struct.unpack_from("<I", app.invoke("journal_read", {"id": book_id}))[0]


def kill_program(app: Session) -> None:
    [pid] = app.program_pids()
    os.kill(pid, signal.SIGKILL)
    app.wait_exit(10)


def calls(app: Session, name: str) -> list:
    return app.execute("return window.__calls.filter((c) => c.name === arguments[0])", name)


class SaveCycleTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()

    def tearDown(self):
        self.profile.cleanup()

    def journal_file(self, book_id: str) -> Path:
        return self.profile.data_folder / "journal" / f"{book_id}.journal"

    def write_before_a_crash(self, keys: str) -> str:
        """Creates and opens a book, types the keys one commit each, and kills the program as
        soon as every key is in the crash journal, long before the first save."""
        with Session(profile=self.profile) as app:
            started(app)
            book_id = run(app, """
                const entry = await T.app.library.create('Crash');
                await T.app.library.openBook(entry.id);
                return entry.id;""")
            run(app, "for (const key of arguments[0]) await T.type(key);", keys)
            app.wait_for(f"window.__tanselTest.app.library.open.journaled === {len(keys)}", timeout=15)
            self.assertEqual(app.execute("return window.__tanselTest.app.library.open.status"),
                             "pending")
            kill_program(app)
        self.assertTrue(self.journal_file(book_id).exists())
        return book_id

    def test_a_journal_of_five_updates_opens_pending_and_is_saved_and_trimmed_by_five(self):
        book_id = self.write_before_a_crash("abcde")
        with Session(profile=self.profile) as app:
            started(app)
            self.assertEqual(journal_count(app, book_id), 5)
            app.execute(SPY)
            # The save waits two seconds from the replay, which comes after the call and may
            # come before the opening answers (it still reads the writing journals then).
            opened = run(app, """
                const at = performance.now();
                const book = await T.app.library.openBook(arguments[0]);
                return { status: book.status, journaled: book.journaled, at,
                         texts: T.openTexts() };""", book_id)
            self.assertEqual([opened["status"], opened["journaled"]], ["pending", 5])
            self.assertIn("abcde", opened["texts"])
            app.wait_for("window.__calls.some((c) => c.name === 'journal_trim')", timeout=15)
            [save] = calls(app, "book_save")
            self.assertGreaterEqual(save["at"] - opened["at"], 1900)
            # The five replayed updates, and any the mounted editor journaled before the save.
            appended = len(calls(app, "journal_append"))
            self.assertEqual([c["body"] for c in calls(app, "journal_trim")],
                             [{"id": book_id, "count": 5 + appended}])
            app.wait_until(lambda: not self.journal_file(book_id).exists())
            self.assertIn("abcde", run(app, SAVED_TEXTS, book_id))
            # The snapshot came from the worker's copy: it loaded in the window and never failed.
            self.assertNotIn("snapshot worker", app.log_text())

    def test_every_key_typed_before_kill_9_is_there_after_a_restart(self):
        text = "Once upon a time"
        book_id = self.write_before_a_crash(text)
        with Session(profile=self.profile) as app:
            started(app)
            self.assertNotIn(text, run(app, SAVED_TEXTS, book_id))
            texts = run(app, "await T.app.library.openBook(arguments[0]); return T.openTexts();",
                        book_id)
            self.assertIn(text, texts)
            app.wait_for("window.__tanselTest.app.library.open.status === 'saved'", timeout=15)
            app.wait_until(lambda: not self.journal_file(book_id).exists())
            self.assertIn(text, run(app, SAVED_TEXTS, book_id))

    def test_a_schema_one_book_has_a_copy_kept_is_migrated_and_saved_once(self):
        snapshot = subprocess.run(["node", str(HERE / "schema_one_book.mjs"), "Il était une fois"],
                                  check=True, capture_output=True).stdout
        book_id = str(uuid.uuid4())
        self.profile.library.mkdir(parents=True, exist_ok=True)
        book_file = self.profile.library / "Ancien.tansel"
        with zipfile.ZipFile(book_file, "w") as archive:
            archive.writestr("mimetype", "application/x-tansel", zipfile.ZIP_STORED)
            archive.writestr("manifest.json", json.dumps({"format": 1, "id": book_id,
                                                          "title": "Ancien"}))
            archive.writestr("book.loro", snapshot)
        with Session(profile=self.profile) as app:
            started(app)
            app.execute(SPY)
            after = run(app, """
                const book = await T.app.library.openBook(arguments[0]);
                return { status: book.status, scheduled: book.pauseTimer !== undefined,
                         dirty: book.dirtySince !== null };""", book_id)
            self.assertEqual(after, {"status": "saved", "scheduled": False, "dirty": False})
            self.assertEqual([c["body"] for c in calls(app, "book_keep_before_format")],
                             [{"id": book_id, "schema": 1}])
            names = [c["name"] for c in app.execute("return window.__calls")]
            self.assertLess(names.index("book_keep_before_format"), names.index("book_save"))
            self.assertEqual(names.count("book_save"), 1)
        with zipfile.ZipFile(book_file) as archive:
            self.assertEqual(json.loads(archive.read("manifest.json"))["schema"], 3)
        [kept] = (self.profile.data_folder / "backups").rglob("before-format-1.tansel")
        with zipfile.ZipFile(kept) as archive:
            self.assertEqual(archive.read("book.loro"), snapshot)


if __name__ == "__main__":
    unittest.main()
