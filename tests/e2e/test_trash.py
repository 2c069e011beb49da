"""The trash in the real window: Delete on a row and Ctrl+Z within the toast's time, the trash
list with its days left, restoring from it, emptying it, and the rows that are never trashed."""

import json
import time
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import MOUNTED, CallFailed, Profile, Session, press

DELETE = "\ue017"
ESCAPE = "\ue00c"
CONTROL = "\ue009"
ARROW_UP = "\ue013"
ARROW_DOWN = "\ue015"


def write_book(path: Path, title: str, updated_at: str, book_format: int = 1) -> str:
    """A book file as the program writes it; answers its id."""
    book_id = str(uuid.uuid4())
    manifest = {"format": book_format, "id": book_id, "title": title, "schema": 3,
                "updatedAt": updated_at, "words": 120, "lastSentence": f"{title} ends here."}
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/x-tansel")
        archive.writestr("manifest.json", json.dumps(manifest, indent=2))
        archive.writestr("book.loro", b"snapshot")
    return book_id


def undo_chord(app: Session) -> None:
    app.actions([{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": "z"},
        {"type": "keyUp", "value": "z"}, {"type": "keyUp", "value": CONTROL}]}])


class TrashInTheWindowTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.addCleanup(self.profile.cleanup)
        library = self.profile.library
        library.mkdir(parents=True)
        # Newest first in the list: Alpha, Beta, Gamma, then the too-new book.
        self.books = {title: library / f"{title}.tansel" for title in ("Alpha", "Beta", "Gamma", "Future")}
        self.ids = {}
        for title, when in (("Alpha", "2026-03-04"), ("Beta", "2026-03-03"), ("Gamma", "2026-03-02")):
            self.ids[title] = write_book(self.books[title], title, f"{when}T10:00:00.000Z")
        self.ids["Future"] = write_book(self.books["Future"], "Future", "2026-03-01T10:00:00.000Z", 2)
        self.bytes = {title: path.read_bytes() for title, path in self.books.items()}
        self.app = Session(profile=self.profile)
        self.addCleanup(self.app.close)
        self.app.wait_loaded()
        self.app.wait_for(MOUNTED, timeout=20)
        self.app.wait_for("document.querySelectorAll('.row[data-row]').length === 4")

    def choose_title(self, title: str) -> None:
        """Moves the choice to the row of the title with the arrow keys, as the writer would."""
        app = self.app
        app.execute("document.querySelector('.library-stage').focus()")
        target = app.execute(
            "return Number([...document.querySelectorAll('.row[data-row]')]"
            ".find((r) => r.querySelector('.row-title')?.textContent === arguments[0]).dataset.row)", title)
        for _ in range(10):
            chosen = app.execute("return Number(document.querySelector('.row.on')?.dataset.row ?? 0)")
            if chosen == target:
                return
            press(app, ARROW_DOWN if chosen < target else ARROW_UP)
            app.wait_for(f"Number(document.querySelector('.row.on')?.dataset.row ?? 0) !== {chosen}")
        self.fail(f"could not choose {title}")

    def toast(self) -> str:
        return self.app.execute("return document.querySelector('.toast.undo span')?.textContent ?? ''")

    def trashed_path(self, title: str) -> Path:
        return self.profile.data_folder / "trash" / f"{self.ids[title]}.tansel"

    def test_delete_then_undo_brings_the_file_back_and_the_toast_expires(self):
        app = self.app
        self.choose_title("Alpha")
        press(app, DELETE)
        app.wait_for("document.querySelector('.toast.undo') !== null")
        self.assertEqual(self.toast(), "“Alpha” is in the trash")
        self.assertFalse(self.books["Alpha"].exists())
        self.assertEqual(self.trashed_path("Alpha").read_bytes(), self.bytes["Alpha"])
        undo_chord(app)
        app.wait_until(lambda: self.books["Alpha"].exists() or None)
        self.assertEqual(self.books["Alpha"].read_bytes(), self.bytes["Alpha"])
        app.wait_for("document.querySelector('.row.on .row-title')?.textContent === 'Alpha'")

        self.choose_title("Beta")
        press(app, DELETE)
        app.wait_for("document.querySelector('.toast.undo') !== null")
        trashed_at = time.monotonic()
        app.wait_for("document.querySelector('.toast.undo') === null", timeout=10)
        self.assertGreaterEqual(time.monotonic() - trashed_at, 5.5)
        time.sleep(max(0.0, 7 - (time.monotonic() - trashed_at)))
        undo_chord(app)
        time.sleep(0.3)
        self.assertFalse(self.books["Beta"].exists())
        self.assertTrue(self.trashed_path("Beta").exists())

        # The trash view lists it with its days left; restore puts it back.
        app.click(app.find(".trash-link"))
        app.wait_for("document.querySelectorAll('.row[data-row]').length === 1")
        self.assertIn("30 days left", app.execute("return document.querySelector('.row[data-row=\"1\"]').textContent"))
        self.assertEqual(app.text(app.find(".trash-note")),
                         "Books stay here for 30 days, then go for good. Nothing is lost before that.")
        app.click(app.find(".row[data-row='1'] .restore"))
        app.wait_until(lambda: self.books["Beta"].exists() or None)
        self.assertEqual(self.books["Beta"].read_bytes(), self.bytes["Beta"])
        app.wait_for("document.querySelector('.trash-empty')?.textContent === 'The trash is empty.'")

    def test_emptying_asks_its_question_for_one_and_for_many(self):
        app = self.app
        for title, count, question in (("Alpha", 1, "Delete this book for good?"),
                                        ("Beta", 2, "Delete these 2 books for good?")):
            with self.subTest(count=count):
                if count == 2:
                    app.execute("document.querySelector('.library-stage').focus()")
                    press(app, ESCAPE)
                    app.wait_for("!!document.querySelector('.trash-link')")
                self.choose_title(title)
                press(app, DELETE)
                app.wait_for(f"document.querySelector('.trash-link')?.textContent.includes('· {count}')")
                app.click(app.find(".trash-link"))
                app.wait_for(f"document.querySelectorAll('.row[data-row]').length === {count}")
                app.click(app.find(".empty-open"))
                self.assertEqual(app.text(app.find(".empty-question")), question)
                if count == 1:
                    app.click(app.find(".empty-cancel"))
                    app.wait_for("!document.querySelector('.empty-question')")
        app.click(app.find(".empty-confirm"))
        app.wait_for("document.querySelector('.trash-empty')?.textContent === 'The trash is empty.'")
        app.wait_until(lambda: (not any((self.profile.data_folder / "trash").iterdir())) or None)
        self.assertFalse(self.books["Alpha"].exists())
        self.assertFalse(self.books["Beta"].exists())

    def test_a_too_new_book_is_refused_and_stays(self):
        app = self.app
        self.choose_title("Future")
        press(app, DELETE)
        app.wait_for("document.querySelector('.toast.note')?.textContent === "
                     "'This version of Tansel does not touch this book: update it first.'")
        self.assertEqual(self.books["Future"].read_bytes(), self.bytes["Future"])
        self.assertFalse(self.trashed_path("Future").exists())
        # The command itself refuses it too, and the book stays.
        with self.assertRaises(CallFailed) as refused:
            app.invoke("book_trash", {"id": self.ids["Future"]})
        self.assertEqual(refused.exception.text, "this book uses format 2, this Tansel knows up to 1")
        self.assertEqual(self.books["Future"].read_bytes(), self.bytes["Future"])


if __name__ == "__main__":
    unittest.main()
