"""The writing journal through the real program: words typed into the real window are recorded
as one stretch in this computer's entry of the book file once the writer goes back to the
library; a book opened and closed without writing gets no such entry."""

import json
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import Profile, Session, open_new_book

HERE = Path(__file__).resolve().parent
BACK = '.corner-button[aria-label="Library"]'


def journal_of(book_file: Path, install_id: str) -> dict:
    with zipfile.ZipFile(book_file) as archive, tempfile.NamedTemporaryFile(suffix=".loro") as doc:
        doc.write(archive.read(f"journals/{install_id}.loro"))
        doc.flush()
        answer = subprocess.run(["node", str(HERE / "journal_records.mjs"), doc.name], check=True,
                                capture_output=True, text=True)
    return json.loads(answer.stdout)


def entry_names(book_file: Path) -> list:
    with zipfile.ZipFile(book_file) as archive:
        return archive.namelist()


class WritingJournalTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()

    def tearDown(self):
        self.profile.cleanup()

    def back_to_library(self, app: Session) -> None:
        # The corner buttons come back once the typing state ends.
        app.wait_for("!document.querySelector('.book-stage.typing')")
        app.click(app.find(BACK))
        app.wait_for("!!document.querySelector('.library .row.on') && !window.__tanselTest.app.library.open",
                     timeout=20)

    def test_a_book_opened_and_closed_without_writing_has_no_journal(self):
        with Session(profile=self.profile) as app:
            open_new_book(app, "Untouched")
            self.back_to_library(app)
            [book_file] = self.profile.library.glob("Untouched*.tansel")
            self.assertEqual([name for name in entry_names(book_file) if name.startswith("journals/")], [])

    def test_twelve_typed_words_are_one_stretch_in_this_computers_journal(self):
        words = " ".join(["word"] * 12)
        with Session(profile=self.profile) as app:
            open_new_book(app, "Journal")
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            before = time.time() * 1000
            app.type_text(editor, words)
            app.wait_for("window.__tanselTest.openTexts().join(' ').trim().split(/\\s+/).length === 12")
            offset = app.execute("return -new Date().getTimezoneOffset() + 0;")
            self.back_to_library(app)
            after = time.time() * 1000
            install_id = json.loads((self.profile.data_folder / "identity.json").read_text())["id"]
            [book_file] = self.profile.library.glob("Journal*.tansel")
            journal = journal_of(book_file, install_id)

        [record] = journal["records"]
        # The document engine keeps no key order inside a stored value; the reader rebuilds the
        # table's order, so the file must hold exactly the table's keys.
        self.assertEqual(sorted(record), sorted(["v", "k", "from", "to", "offset", "written",
                                                 "pasted", "removed", "ms", "before", "after"]))
        self.assertEqual({key: record[key] for key in ("v", "k", "offset", "written", "pasted",
                                                      "removed", "before", "after")},
                         {"v": 1, "k": "stretch", "offset": offset, "written": 12, "pasted": 0,
                          "removed": 0, "before": 0, "after": 12})
        self.assertTrue(before <= record["from"] <= record["to"] <= after, record)
        self.assertGreater(record["ms"], 0, "the keystrokes came through the real window")
        self.assertLessEqual(record["ms"], record["to"] - record["from"])


if __name__ == "__main__":
    unittest.main()
