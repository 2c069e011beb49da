"""A plain-text manuscript of 51,000 lines (its preview written for some seconds after its opening
shows, long enough to look at it) taken through the import in the real window: the review
shows its opening at once, read-only, the bar saying that the rest is still being read; "Create
the book", clicked then, waits for the whole preview and shows the points it leaves, and the book
holds every chapter and every line in order."""

import shutil
import tempfile
import unittest
from pathlib import Path

from tansel_e2e import MOUNTED, Profile, Session, type_keys
from test_pending_imports import IMPORTS, LIBRARY, start_review
from test_review_docx import book_outline

CHAPTERS = 60
LINES = 850
BOOK = f"{IMPORTS}.reviewing?.book"


def line(chapter: int, index: int) -> str:
    return f"In chapter {chapter} the keeper climbed the stair for the {index + 1}th time."


class ReviewOfALongTextTest(unittest.TestCase):
    def test_the_opening_shows_read_only_while_the_rest_is_read_and_the_book_holds_every_line(self):
        folder = Path(tempfile.mkdtemp(prefix="tansel-manuscripts-"))
        self.addCleanup(shutil.rmtree, folder, True)
        manuscript = folder / "The Long Watch.txt"
        manuscript.write_text("\n".join(
            f"Chapter {chapter}\n" + "\n".join(line(chapter, index) for index in range(LINES))
            for chapter in range(1, CHAPTERS + 1)) + "\n", encoding="utf-8")
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            start_review(app, manuscript, timeout=60)
            app.wait_for(f"{BOOK}?.partial === true && !!document.querySelector('.manuscript .wyst-editor')", timeout=60)
            pill = app.text(app.find(".review-pill"))
            self.assertIn("The Long Watch.txt · the rest is still being read:", pill)

            # The opening takes no typing: a key pressed in its first line changes nothing.
            first = app.find(".manuscript .wyst-paragraph")
            before = app.text(first)
            self.assertEqual(before, line(1, 0))
            app.click(first)
            type_keys(app, "x")
            self.assertEqual(app.text(app.find(".manuscript .wyst-paragraph")), before)
            self.assertEqual(app.text(app.find(".review-count")), "")

            app.click(app.find(".review-create"))
            app.wait_for("!!document.querySelector('.review-card button[data-main]')", timeout=120)
            self.assertFalse(app.execute(f"return {BOOK}.partial"))
            self.assertEqual(app.text(app.find(".review-count")), f"{CHAPTERS} lines to check")
            # The card unfolds from the button; it is clicked once it stands still.
            app.wait_for("document.querySelector('.review-card').getAnimations({ subtree: true }).length === 0", timeout=10)
            app.click(app.find(".review-card button[data-main]"))
            app.wait_for(f"!{IMPORTS}.reviewing && {LIBRARY}.open?.entry.manifest.title === 'The Long Watch'", timeout=120)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=60)
            files = list(profile.library.glob("*.tansel"))

        self.assertEqual(len(files), 1, files)
        outline = book_outline(files[0])
        places = [place for _, _, place, _ in outline if place is not None]
        self.assertEqual(places, ["chapter"] * CHAPTERS)
        texts = [text for _, kind, _, text in outline if kind == "paragraph"]
        self.assertEqual(len(texts), CHAPTERS * LINES)
        self.assertEqual(texts, [line(chapter, index) for chapter in range(1, CHAPTERS + 1) for index in range(LINES)])


if __name__ == "__main__":
    unittest.main()
