"""The library and book commands through the real window shell and dispatcher."""

import json
import os
import struct
import unittest
import uuid
import zipfile

from tansel_e2e import CallFailed, Profile, Session, SessionTestCase


def manifest_message(book_id: str, title: str, snapshot: bytes) -> bytes:
    manifest = json.dumps({"format": 1, "id": book_id, "title": title, "schema": 3}).encode()
    return struct.pack("<I", len(manifest)) + manifest + snapshot


class LibraryCommandsTest(SessionTestCase):
    def create(self, title: str, snapshot: bytes) -> dict:
        return self.app.invoke("book_create", body=manifest_message(str(uuid.uuid4()), title, snapshot))

    def test_a_book_is_created_opened_saved_and_listed(self):
        entry = self.create("Night Train", b"\x00snapshot\xff")
        book_id = entry["id"]
        self.assertTrue(entry["path"].endswith("/Night Train.tansel"))
        self.assertEqual(zipfile.ZipFile(entry["path"]).namelist()[:3],
                         ["mimetype", "manifest.json", "book.loro"])

        self.assertEqual(self.app.invoke("book_open", {"id": book_id}), b"\x00snapshot\xff")
        copies = os.listdir(self.app.profile.data_folder / "backups" / book_id)
        self.assertEqual(len(copies), 1)
        self.assertRegex(copies[0], r"^\d+\.tansel$")

        saved = self.app.invoke("book_save", body=manifest_message(book_id, "Night Train", b"v2"))
        self.assertEqual(saved["id"], book_id)
        self.assertEqual(self.app.invoke("book_open", {"id": book_id}), b"v2")
        listed = self.app.invoke("library_list")
        self.assertIn(book_id, [e["id"] for e in listed])
        self.assertEqual(self.app.invoke("library_folder"), str(self.app.profile.library))

        renamed = self.app.invoke("book_rename", {"id": book_id, "title": "Day Train"})
        self.assertTrue(renamed["path"].endswith("/Day Train.tansel"))
        copy = self.app.invoke("book_duplicate", {"id": book_id, "title": "Day Train 2",
                                                  "now": "2026-12-15T10:00:00.000Z"})
        self.assertNotEqual(copy["id"], book_id)
        self.assertIsNone(self.app.invoke("book_keep_before_format", {"id": book_id, "schema": 1}))
        self.assertEqual(self.app.invoke("book_entry_names", {"id": book_id}), [])

    def test_refusals(self):
        entry = self.create("Refusals", b"s")
        cases = [
            ("book_save", {"id": entry["id"]}, None, "bad request: expected raw bytes"),
            ("Library_list", None, None, "unknown command Library_list"),
            ("book_open", {"id": "nobody"}, None, "no book nobody in the library"),
            ("book_save_with_entries", None, b"\x01\x00", None),
        ]
        for name, args, body, text in cases:
            with self.subTest(name=name):
                outcome = self.app.invoke_raw(name, args, body)
                self.assertFalse(outcome.ok)
                if text is not None:
                    self.assertEqual(outcome.error, text)
                else:
                    self.assertTrue(outcome.error.startswith("bad request: "), outcome.error)

    def test_book_open_without_an_id_touches_no_file(self):
        entry = self.create("Untouched", b"s")
        outcome = self.app.invoke_raw("book_open", {})
        self.assertFalse(outcome.ok)
        self.assertFalse((self.app.profile.data_folder / "backups" / entry["id"]).exists())

    def test_a_list_and_a_save_sent_together_both_complete(self):
        entry = self.create("Together", b"s")
        answers = self.app.execute_async(
            """
            const [id, body, done] = arguments;
            const bytes = Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
            Promise.all([
              window.__tanselShell.invoke("library_list", {}),
              window.__tanselShell.invoke("book_save", bytes),
            ]).then((all) => done(all.map((a) => Array.isArray(a) ? "list" : a.id)),
                    (error) => done(String(error)));
            """, entry["id"],
            __import__("base64").b64encode(manifest_message(entry["id"], "Together", b"s2")).decode())
        self.assertEqual(answers, ["list", entry["id"]])

    def test_journal_commands(self):
        book_id = str(uuid.uuid4())
        for update in (b"one", b"", b"three"):
            self.assertIsNone(self.app.invoke("journal_append", body=update,
                                              headers={"book-id": book_id}))
        self.assertIsNone(self.app.invoke("journal_trim", {"id": book_id, "count": 1}))
        self.assertEqual(self.app.invoke("journal_read", {"id": book_id}),
                         struct.pack("<III", 2, 0, 5) + b"three")


class LaunchBooksTest(unittest.TestCase):
    def test_launch_books_are_answered_once(self):
        profile = Profile()
        try:
            outside = profile.root / "outside"
            outside.mkdir()
            # A book file made by the program itself, then moved out of the library.
            with Session(profile=profile) as app:
                app.wait_loaded()
                entry = app.invoke("book_create", body=manifest_message(str(uuid.uuid4()), "Away", b"s"))
            os.rename(entry["path"], outside / "Away.tansel")
            (outside / "notes.txt").write_text("not a book")
            with Session(profile=profile, args=(str(outside / "Away.tansel"),
                                                str(outside / "notes.txt"))) as app:
                app.wait_loaded()
                # The page takes the launch books at its start too: whichever asks first gets
                # the book, and nobody gets it twice.
                app.wait_for("window.__tanselMounted === true", timeout=20)
                away = str(outside / "Away.tansel")
                self.assertIn([e["path"] for e in app.invoke("library_take_opened")], ([], [away]))
                self.assertEqual(app.invoke("library_take_opened"), [])
                self.assertIn(away, [e["path"] for e in app.invoke("library_list")])
        finally:
            profile.cleanup()


if __name__ == "__main__":
    unittest.main()
