"""Files an attacker or a damaged disk leaves in the way, through the real program: a book whose
manifest nests 100,000 lists, hidden siblings planted beside a book, a crash journal with an
entry that cannot be read; and what the program keeps to itself (its data folder, workers)."""

import json
import os
import resource
import shutil
import stat
import struct
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import Profile, Session, click_close
from test_savecycle import SAVED_TEXTS, kill_program, run, started

FIXTURES = Path(__file__).resolve().parents[1] / "fixtures"
DEEP_BOOK = FIXTURES / "archive" / "deep-manifest.tansel"


def entries_of(journal: bytes) -> list:
    entries, at = [], 0
    while at + 4 <= len(journal):
        (length,) = struct.unpack_from("<I", journal, at)
        entries.append(journal[at + 4:at + 4 + length])
        at += 4 + length
    return entries


def journal_of(entries: list) -> bytes:
    return b"".join(struct.pack("<I", len(entry)) + entry for entry in entries)


def create_and_open(app: Session, title: str) -> str:
    return run(app, """
        const entry = await T.app.library.create(arguments[0]);
        await T.app.library.openBook(entry.id);
        return entry.id;""", title)


def wait_saved(app: Session) -> None:
    app.wait_for("window.__tanselTest.app.library.open.status === 'saved'", timeout=15)


class HostileFilesTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()

    def tearDown(self):
        self.profile.cleanup()

    def ids(self, app: Session) -> list:
        return [entry["id"] for entry in app.invoke("library_list")]

    def test_a_book_whose_manifest_nests_too_deeply_is_passed_over_at_start_and_while_running(self):
        self.profile.library.mkdir(parents=True)
        shutil.copy(DEEP_BOOK, self.profile.library / "Deep.tansel")
        with Session(profile=self.profile) as app:
            started(app)
            self.assertEqual(self.ids(app), [])
            book_id = create_and_open(app, "Sound")
            # Copied in while the program runs: the watcher's rescan passes over it too, and
            # writes library.json as every scan does.
            index = self.profile.data_folder / "library.json"
            before = index.stat().st_mtime_ns
            shutil.copy(DEEP_BOOK, self.profile.library / "Deep 2.tansel")
            app.wait_until(lambda: index.stat().st_mtime_ns != before, timeout=10)
            self.assertEqual(self.ids(app), [book_id])
            refused = app.invoke_raw("book_open", {"id": "d0000000-0000-4000-8000-00000000dee9"})
            self.assertEqual(refused.error,
                             "no book d0000000-0000-4000-8000-00000000dee9 in the library")
            # Command arguments are outside input too.
            nested = app.invoke_raw("book_open", {"id": book_id, "nest": deep_list(300)})
            self.assertFalse(nested.ok)
            self.assertIn("nesting deeper than 256 levels", nested.error)

    def test_planted_siblings_never_carry_a_save_out_of_the_library(self):
        outside = self.profile.root / "outside.txt"
        outside.write_bytes(b"the writer's tax return")
        with Session(profile=self.profile) as app:
            started(app)
            create_and_open(app, "Good")
            book = self.profile.library / "Good.tansel"
            sibling = self.profile.library / ".Good.tansel.writing"

            # A planted link under the sibling's name is removed, never written through, and
            # the save goes on.
            os.symlink(outside, sibling)
            run(app, "await T.type('a');")
            wait_saved(app)
            self.assertEqual(outside.read_bytes(), b"the writer's tax return")
            self.assertFalse(book.is_symlink())
            self.assertFalse(os.path.lexists(sibling))

            os.link(outside, sibling)
            run(app, "await T.type('b');")
            wait_saved(app)
            self.assertEqual(outside.read_bytes(), b"the writer's tax return")
            self.assertFalse(book.is_symlink())
            self.assertEqual(os.stat(outside).st_nlink, 1)
            self.assertFalse(sibling.exists())
            self.assertIn("ab", "".join(run(app, "return T.openTexts();")))

    def test_a_bad_journal_entry_opens_with_the_saved_text_and_the_good_updates(self):
        with Session(profile=self.profile) as app:
            started(app)
            book_id = create_and_open(app, "Journal")
            run(app, "await T.type('Saved. ');")
            wait_saved(app)
            run(app, "for (const key of 'After') await T.type(key);")
            app.wait_for("window.__tanselTest.app.library.open.journaled === 5", timeout=5)
            kill_program(app)
        journal = self.profile.data_folder / "journal" / f"{book_id}.journal"
        good = entries_of(journal.read_bytes())
        self.assertEqual(len(good), 5)
        damaged = journal_of(good[:2] + [bytes(16), b""] + good[2:])
        journal.write_bytes(damaged)
        with Session(profile=self.profile) as app:
            started(app)
            texts = run(app, "await T.app.library.openBook(arguments[0]); return T.openTexts();",
                        book_id)
            self.assertIn("Saved. After", "".join(texts))
            # Every entry read counts, the skipped ones too, so that the trim empties the journal.
            self.assertGreaterEqual(
                app.execute("return window.__tanselTest.app.library.open.journaled"), 7)
            self.assertIn("2 of 7 updates could not be read and were skipped",
                          "\n".join(app.execute("return window.__tanselTest.app.errors.recent")))
            # The journal as it was at the opening, kept before the save trims it.
            [copy] = (self.profile.data_folder / "backups" / book_id).glob("*.journal")
            self.assertEqual(copy.read_bytes(), damaged)
            wait_saved(app)
            app.wait_until(lambda: not journal.exists())
            self.assertIn("Saved. After", "".join(run(app, SAVED_TEXTS, book_id)))

    def test_the_data_folder_is_the_writers_alone_and_the_page_starts_no_blob_worker(self):
        with Session(profile=self.profile) as app:
            started(app)
            self.assertEqual(stat.S_IMODE(os.stat(self.profile.data_folder).st_mode), 0o700)
            outcome = app.execute_async("""
                const done = arguments[0];
                const violations = [];
                document.addEventListener("securitypolicyviolation",
                                          (e) => violations.push(e.violatedDirective));
                const url = URL.createObjectURL(new Blob(["postMessage('ran')"],
                                                         { type: "text/javascript" }));
                let ran = false;
                try {
                  const worker = new Worker(url);
                  worker.onmessage = () => { ran = true; };
                } catch (e) { violations.push("thrown: " + e.name); }
                setTimeout(() => done({ ran, violations }), 500);""")
            self.assertFalse(outcome["ran"])
            self.assertTrue(any(v.startswith("worker-src") or v.startswith("thrown")
                                for v in outcome["violations"]), outcome["violations"])


def write_book(path: Path, book_id: str, title: str) -> None:
    """A book file as the program writes one, enough to be listed."""
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("mimetype", "application/x-tansel", compress_type=zipfile.ZIP_STORED)
        archive.writestr("manifest.json", json.dumps({"format": 1, "id": book_id, "title": title}))
        archive.writestr("book.loro", b"")


class HostileDataFolderTest(unittest.TestCase):
    """Data files a damaged disk or another local user leaves in the program's way."""

    def setUp(self):
        self.profile = Profile()
        self.outside = self.profile.root / "outside.txt"
        self.outside.write_bytes(b"the writer's tax return")

    def tearDown(self):
        self.profile.cleanup()

    def test_unreadable_data_files_neither_stop_nor_block_the_program(self):
        data = self.profile.data_folder
        data.mkdir(parents=True)
        data.chmod(0o755)  # as an earlier version made it
        (data / "library.json").mkdir()
        (data / "library.json" / "inside").write_text("kept")
        os.mkfifo(data / "mcp.json")
        os.mkfifo(data / "identity.json")
        for folder in ("trash", "pending-imports", "journal"):
            (data / folder).mkdir()
        os.mkfifo(data / "trash" / f"{TRASHED_ID}.json")
        write_book(data / "trash" / f"{TRASHED_ID}.tansel", TRASHED_ID, "Trashed")
        os.mkfifo(data / "pending-imports" / "p1.pending")
        os.symlink("/dev/zero", data / "journal" / f"{BOOK_ID}.journal")
        self.profile.library.mkdir(parents=True)
        write_book(self.profile.library / "Kept.tansel", BOOK_ID, "Kept")
        # Left by a write that a kill cut off.
        (self.profile.library / ".Kept.tansel.writing").write_bytes(b"half a book")
        (data / ".library.json.writing").mkdir()
        with Session(profile=self.profile) as app:
            started(app)
            self.assertEqual(stat.S_IMODE(os.stat(data).st_mode), 0o700)
            self.assertEqual(self.ids(app), [BOOK_ID])
            self.assertEqual(app.invoke("trash_list"), [])
            self.assertEqual(app.invoke("import_pending_list"), [])
            identity = app.invoke_raw("identity_get")
            self.assertEqual(identity.error, "disk: identity.json is not a regular file")
            journal = app.invoke_raw("journal_read", {"id": BOOK_ID})
            self.assertEqual(journal.error,
                             f"disk: {BOOK_ID}.journal is a link, which is not followed")
            self.assertFalse(os.path.lexists(self.profile.library / ".Kept.tansel.writing"))
            self.assertFalse(os.path.lexists(data / ".library.json.writing"))
            # The exit reads and removes what the start left, and nothing blocks it.
            click_close(app)
            self.assertEqual(app.wait_exit(15), 0)
        self.assertTrue((data / "library.json" / "inside").exists())

    def test_links_planted_at_the_data_files_are_never_written_through(self):
        data = self.profile.data_folder
        data.mkdir(parents=True)
        os.symlink(self.outside, data / "library.json")
        with Session(profile=self.profile) as app:
            started(app)
            book_id = create_and_open(app, "Linked")
            (data / "journal").mkdir(exist_ok=True)
            os.symlink(self.outside, data / "journal" / f"{book_id}.journal")
            run(app, "for (const key of 'Words') await T.type(key);")
            app.wait_for("window.__tanselTest.app.library.open.journaled >= 5", timeout=10)
            wait_saved(app)
            self.assertEqual(self.ids(app), [book_id])
        self.assertEqual(self.outside.read_bytes(), b"the writer's tax return")
        self.assertFalse((data / "library.json").is_symlink())
        self.assertEqual(json.loads((data / "library.json").read_text())["books"][0]["id"], book_id)

    def ids(self, app: Session) -> list:
        return [entry["id"] for entry in app.invoke("library_list")]


# Opens the given number of connections to the endpoint, each sending half a request head,
# says how many it holds, and holds them until it is ended.
HALF_OPEN = """
import resource, socket, sys, time
resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
held = []
for _ in range(int(sys.argv[2])):
    try:
        one = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=2)
        one.sendall(b"POST /mcp HTTP/1.1\\r\\nHost: local")
        held.append(one)
    except OSError:
        pass
print(len(held), flush=True)
time.sleep(600)
"""


class EndpointUnderLoadTest(unittest.TestCase):
    def test_half_open_connections_leave_the_book_and_its_journal_writable(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        # The usual desktop limit, inherited by the program.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (1024, hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        with Session(profile=profile) as app:
            started(app)
            create_and_open(app, "Siege")
            port = app.invoke("mcp_start")["port"]
            attack = subprocess.Popen([sys.executable, "-c", HALF_OPEN, str(port), "1100"],
                                      stdout=subprocess.PIPE, text=True)
            self.addCleanup(attack.stdout.close)
            self.addCleanup(attack.wait)
            self.addCleanup(attack.kill)
            self.assertGreaterEqual(int(attack.stdout.readline()), 1000)
            run(app, "for (const key of 'Held') await T.type(key);")
            app.wait_for("window.__tanselTest.app.library.open.journaled >= 4", timeout=10)
            wait_saved(app)
            self.assertIn("Held", "".join(run(app, "return T.openTexts();")))
            self.assertEqual(app.execute("return window.__tanselTest.app.errors.recent"), [])


BOOK_ID = "0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c"
TRASHED_ID = "7d1c2b3a-0000-4000-8000-00000000000a"


def deep_list(depth: int):
    value: list = []
    for _ in range(depth - 1):
        value = [value]
    return value


if __name__ == "__main__":
    unittest.main()
