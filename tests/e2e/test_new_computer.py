"""A book carried to another installation, in the real window: the new computer asks whether an
author of the book is the writer; "Later" and Escape store nothing, "It’s me" makes the author's
computer one of the writer's own, "I’m a new author" refuses it; the island then counts the
words typed here."""

import json
import shutil
import unittest

from tansel_e2e import CONTROL, ESCAPE, E2EError, Profile, Session, open_new_book, press
from test_savecycle import run, started

BACK = '.corner-button[aria-label="Library"]'
END = "\ue010"
DIALOG = "document.querySelector('[data-testid=new-computer]')"


def identity_of(profile: Profile) -> dict:
    return json.loads((profile.data_folder / "identity.json").read_text())


def identity_when(app: Session, profile: Profile, expected: dict) -> dict:
    """The identity record once it reads `expected`, or as it stands after the wait."""
    try:
        app.wait_until(lambda: identity_of(profile) == expected)
    except E2EError:
        pass
    return identity_of(profile)


def back_to_library(app: Session) -> None:
    app.wait_for("!document.querySelector('.book-stage.typing')")
    app.click(app.find(BACK))
    app.wait_for("!!document.querySelector('.library') && !window.__tanselTest.app.library.open", timeout=20)


def write_book(profile: Profile, author: str, title: str, text: str) -> str:
    """One installation writes a book under the writer's name; answers its installation id."""
    with Session(profile=profile) as app:
        started(app)
        run(app, "T.app.settings.setAuthor(arguments[0]);", author)
        open_new_book(app, title)
        editor = app.find(".manuscript .wyst-editor")
        app.click(editor)
        app.type_text(editor, text)
        app.wait_for(f"window.__tanselTest.openTexts().join(' ').includes({json.dumps(text)})")
        back_to_library(app)
    return identity_of(profile)["id"]


def open_book(app: Session, title: str) -> None:
    run(app, """
        const entry = T.app.library.books.find((book) => book.manifest.title === arguments[0]);
        await T.app.library.openBook(entry.id);""", title)
    app.wait_for("!!document.querySelector('.manuscript .wyst-editor')", timeout=20)


class NewComputerTest(unittest.TestCase):
    def setUp(self):
        self.profiles = [Profile() for _ in range(3)]

    def tearDown(self):
        for profile in self.profiles:
            profile.cleanup()

    def test_a_book_written_elsewhere_asks_who_wrote_it_and_stores_the_answer(self):
        mara_home, other_home, here = self.profiles
        mara = write_book(mara_home, "Mara Stone", "Harbour", "The boats came in at dawn")
        other = write_book(other_home, "Ivo Bell", "Quay", "Nobody waited on the quay")
        here.library.mkdir(parents=True, exist_ok=True)
        for home in (mara_home, other_home):
            for book in home.library.glob("*.tansel"):
                shutil.copy(book, here.library / book.name)

        with Session(profile=here) as app:
            started(app)
            run(app, "T.app.settings.setAuthor(arguments[0]);", "mara  STONE")
            app.wait_for("window.__tanselTest.app.library.books.length === 2", timeout=20)
            own = run(app, "return await T.app.identity.id();")

            open_book(app, "Harbour")
            app.wait_for(f"!!{DIALOG}")
            self.assertEqual(app.execute(f"return {DIALOG}.querySelector('.name').textContent;"), "Mara Stone")
            self.assertEqual(app.execute(f"return {DIALOG}.querySelector('.tag').textContent;"), "your name")
            self.assertIn("If this author is you", app.execute(f"return {DIALOG}.querySelector('.intro').textContent;"))
            self.assertTrue(app.execute("return document.activeElement?.dataset.testid === 'new-computer';"))
            self.assertTrue(app.execute("return document.querySelector('.sheet').inert;"))
            # Escape is "Later": the dialog goes for this opening only and nothing is stored.
            press(app, ESCAPE)
            app.wait_for(f"!{DIALOG}")
            app.wait_for("!!document.activeElement?.closest('.manuscript .wyst-editor')")
            self.assertEqual(identity_of(here), {"id": own, "mine": [own], "refused": [], "names": {}})
            back_to_library(app)

            open_book(app, "Harbour")
            app.wait_for(f"!!{DIALOG}")
            app.click(app.find("[data-testid=new-computer] .claim"))
            app.wait_for(f"!{DIALOG}")
            claimed = {"id": own, "mine": [own, mara], "refused": [], "names": {mara: "Mara Stone"}}
            self.assertEqual(identity_when(app, here, claimed), claimed)

            # The claimed history joins this computer's: the island counts the words typed there,
            # a minute ago, and here, today.
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.key_chord(CONTROL, END)
            app.type_text(editor, " and left by noon")
            app.wait_for("!document.querySelector('.book-stage.typing')", timeout=10)
            app.click(app.find(".island"))
            app.wait_for("document.querySelector('[data-testid=island-today]')?.textContent.trim().startsWith('10')",
                         timeout=20)
            self.assertEqual(app.execute("return document.querySelector('.island .big-count').textContent;"), "+10 words")
            authors = app.execute("return [...document.querySelectorAll('[data-testid=island-authors] .person .name')]"
                                  ".map((name) => name.textContent);")
            self.assertEqual(authors, ["mara  STONE"])
            back_to_library(app)

            open_book(app, "Quay")
            app.wait_for(f"!!{DIALOG}")
            self.assertEqual(app.execute(f"return {DIALOG}.querySelector('.name').textContent;"), "Ivo Bell")
            app.click(app.find("[data-testid=new-computer] .new-author"))
            app.wait_for(f"!{DIALOG}")
            refused = {**claimed, "refused": [other]}
            self.assertEqual(identity_when(app, here, refused), refused)
            back_to_library(app)


if __name__ == "__main__":
    unittest.main()
