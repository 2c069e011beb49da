"""A Word manuscript of 30 chapters taken through the import in the real window: read as a drop
on the window hands it over, its plan checked in the review, and the book created from it holds
every chapter as a place with each paragraph's text in order, and no pending import remains."""

import json
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import docx

from tansel_e2e import MOUNTED, Profile, Session
from test_pending_imports import IMPORTS, LIBRARY, start_review

HERE = Path(__file__).resolve().parent
CHAPTERS = 30


def paragraph_text(chapter: int, index: int) -> str:
    return f"In chapter {chapter} the keeper climbed the stair for the {index + 1}th time that night, and the lamp held."


def write_manuscript(path: Path) -> None:
    document = docx.Document()
    document.core_properties.title = "The Lamp Keeper"
    for chapter in range(1, CHAPTERS + 1):
        document.add_heading(f"Chapter {chapter}", level=1)
        for index in range(3):
            document.add_paragraph(paragraph_text(chapter, index))
    document.save(path)


def book_outline(book: Path) -> list:
    with zipfile.ZipFile(book) as archive, tempfile.NamedTemporaryFile(suffix=".loro") as doc:
        doc.write(archive.read("book.loro"))
        doc.flush()
        answer = subprocess.run(["node", str(HERE / "book_outline.mjs"), doc.name], check=True, capture_output=True)
    return json.loads(answer.stdout)


class ReviewFromDocxTest(unittest.TestCase):
    def test_a_word_manuscript_of_thirty_chapters_becomes_a_book_of_thirty_chapters(self):
        folder = Path(tempfile.mkdtemp(prefix="tansel-manuscripts-"))
        self.addCleanup(shutil.rmtree, folder, True)
        manuscript = folder / "The Lamp Keeper.docx"
        write_manuscript(manuscript)
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            start_review(app, manuscript)
            app.wait_for(f"!!{IMPORTS}.reviewing?.book && !!document.querySelector('.manuscript .wyst-editor')", timeout=30)
            # Created as the writer does: the button, then the card of the points left when there are some.
            app.click(app.find(".review-create"))
            app.wait_for(f"!!document.querySelector('.review-card button[data-main]') || !{IMPORTS}.reviewing", timeout=10)
            if app.execute(f"return !!{IMPORTS}.reviewing"):
                app.click(app.find(".review-card button[data-main]"))
            app.wait_for(f"!{IMPORTS}.reviewing && {LIBRARY}.open?.entry.manifest.title === 'The Lamp Keeper'", timeout=30)
            book_id = app.execute(f"return {LIBRARY}.open.entry.id")
            app.wait_for(f"{LIBRARY}.pending.length === 0", timeout=10)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)
            files = {path.name: path for path in profile.library.glob("*.tansel")}

        self.assertEqual(list((profile.data_folder / "pending-imports").glob("*.pending")), [])
        self.assertEqual(len(files), 1, files)
        outline = book_outline(next(iter(files.values())))
        places = [(depth, place, title) for depth, kind, place, title in outline if place is not None]
        self.assertEqual([place for _, place, _ in places], ["chapter"] * CHAPTERS, places[:3])
        texts = [text for _, kind, _, text in outline if kind == "paragraph"]
        self.assertEqual(texts, [paragraph_text(chapter, index) for chapter in range(1, CHAPTERS + 1) for index in range(3)])
        self.assertTrue(book_id)


if __name__ == "__main__":
    unittest.main()
