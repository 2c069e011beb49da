"""The library watcher and the reveals through the real program: changes made to the library
folder by other programs reach the page as library://changed, the program's own saves do not,
and each reveal hands the recording stand-in of the file manager exactly one argument."""

import json
import os
import shutil
import struct
import tempfile
import time
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import CallFailed, Profile, SessionTestCase

STAND_IN = Path(__file__).resolve().parents[1] / "fixtures" / "reveal"

RECORD_EVENTS = """
    window.__watched = [];
    window.__phase = "start";
    const before = window.__tanselEvent;
    window.__tanselEvent = (name, payload) => {
      if (name === "library://changed") window.__watched.push([window.__phase, payload]);
      return before ? before(name, payload) : undefined;
    };
    """


def manifest(book_id: str, title: str) -> dict:
    return {"format": 1, "id": book_id, "title": title, "createdAt": "2025-01-01T09:00:00.000Z",
            "updatedAt": "2025-01-01T09:00:00.000Z"}


def write_book(path: Path, book_id: str, title: str) -> None:
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("mimetype", "application/x-tansel", compress_type=zipfile.ZIP_STORED)
        archive.writestr("manifest.json", json.dumps(manifest(book_id, title), indent=2),
                         compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr("book.loro", b"snapshot", compress_type=zipfile.ZIP_DEFLATED)


def save_body(book_id: str, title: str) -> bytes:
    text = json.dumps(manifest(book_id, title)).encode()
    return struct.pack("<I", len(text)) + text + b"new snapshot"


class LibraryWatcherTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        # Blanks in every folder of the program, so each reveal's path holds some.
        cls.root = Path(tempfile.mkdtemp(prefix="tansel e2e watcher "))
        cls.record = cls.root / "reveals"
        cls.record.mkdir()
        cls.profile = Profile(cls.root / "profile")
        cls.session_options = {"profile": cls.profile, "extra_env": {
            "PATH": f"{STAND_IN}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "TANSEL_REVEAL_RECORD": str(cls.record)}}
        super().setUpClass()
        cls.app.execute(RECORD_EVENTS)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.root, ignore_errors=True)

    def reveals(self, count: int) -> list:
        def recorded():
            calls = sorted(p.read_bytes() for p in self.record.glob("call-*"))
            return calls if len(calls) >= count else None
        calls = self.app.wait_until(recorded, timeout=20)
        for call in self.record.glob("call-*"):
            call.unlink()
        return sorted([part.decode() for part in call.split(b"\0")[:-1]] for call in calls)

    def test_outside_changes_are_announced_and_the_programs_own_save_is_not(self):
        self.app.execute("window.__watched = []; window.__phase = 'start';")
        book_id = str(uuid.uuid4())
        outside = self.root / "outside.tansel"
        write_book(outside, book_id, "Copied in")
        started = time.monotonic()
        shutil.copy(outside, self.profile.library / "Copied in.tansel")
        self.app.wait_for("window.__watched.length === 1", timeout=20)
        self.assertGreaterEqual(time.monotonic() - started, 0.4)
        self.assertEqual(self.app.execute("return window.__watched;"), [["start", None]])
        entries = self.app.invoke("library_list")
        self.assertEqual([e["missing"] for e in entries if e["id"] == book_id], [False])

        self.app.execute("window.__phase = 'save';")
        self.app.invoke("book_save", body=save_body(book_id, "Copied in"))
        # Nothing to wait for when nothing happens: the save's batch ends 400 ms after its
        # notifications; an announcement it caused would arrive tagged "save".
        time.sleep(1.5)

        self.app.execute("window.__phase = 'delete';")
        (self.profile.library / "Copied in.tansel").unlink()
        self.app.wait_for("window.__watched.length === 2", timeout=20)
        self.assertEqual(self.app.execute("return window.__watched;"),
                         [["start", None], ["delete", None]])
        entries = self.app.invoke("library_list")
        self.assertEqual([e["missing"] for e in entries if e["id"] == book_id], [True])

    def test_each_reveal_hands_the_file_manager_one_argument(self):
        book_id = str(uuid.uuid4())
        entry = self.app.invoke("book_create", body=save_body(book_id, "Shown 'book'"))
        library = str(Path(entry["path"]).parent)
        self.assertEqual(library, str(self.profile.library))
        backups = self.profile.data_folder / "backups" / book_id

        self.assertIsNone(self.app.invoke("library_reveal"))
        self.assertEqual(self.reveals(1), [[library]])
        # No session bus here: the book is shown by its folder.
        self.assertIsNone(self.app.invoke("book_reveal", {"id": book_id}))
        self.assertEqual(self.reveals(1), [[library]])
        self.assertIsNone(self.app.invoke("book_reveal_backups", {"id": book_id}))
        self.assertEqual(self.reveals(1), [[str(backups)]])
        self.assertTrue(backups.is_dir())

        with self.assertRaises(CallFailed) as refused:
            self.app.invoke("book_reveal", {"id": "nope"})
        self.assertEqual(refused.exception.text, "no book nope in the library")


if __name__ == "__main__":
    unittest.main()
