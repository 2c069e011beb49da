"""The book's typography and goals in the real window (WebKitGTK): Alt+3 sets Bitter and the
book keeps it across a restart while an old book stays in Literata and a new book takes the last
choice; a place goal records its reaching, keeps it through a cut, and undo passes over it."""

import json
import subprocess
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import ALT, BACKSPACE, CONTROL, Profile, Session, click_close, open_new_book, press

HERE = Path(__file__).resolve().parent
MOUNTED = "window.__tanselMounted === true"

# The column's typography variables and the open book's stored typography.
LOOK = """
    const column = document.querySelector('.column');
    const read = (name) => column.style.getPropertyValue(name);
    const open = window.__tanselTest.app.library.open;
    return { font: read('--text-font'), size: read('--text-size'), leading: read('--text-leading'),
             stored: open.engine.doc.getMap('tansel').get('typography') ?? null };"""

BITTER = {"font": "Bitter, Georgia, serif", "size": "16.11px", "leading": "1.700"}
LITERATA = {"font": "Literata, Georgia, serif", "size": "17.00px", "leading": "1.700"}


def run(app: Session, body: str, *args):
    """Runs an async script body with `T` bound to the automation hook."""
    return app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const T = window.__tanselTest;"
        f"(async () => {{ {body} }})().then(done, (e) => done({{ error: String(e) }}));", *args)


def look(app: Session) -> dict:
    return app.execute(LOOK)


def write_old_book(library: Path, title: str) -> str:
    """A book file of the first schema, which has no typography of its own."""
    snapshot = subprocess.run(["node", str(HERE / "schema_one_book.mjs"), "Il pleuvait."],
                              check=True, capture_output=True).stdout
    book_id = str(uuid.uuid4())
    library.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(library / f"{title}.tansel", "w") as archive:
        archive.writestr("mimetype", "application/x-tansel", zipfile.ZIP_STORED)
        archive.writestr("manifest.json", json.dumps({"format": 1, "id": book_id, "title": title}))
        archive.writestr("book.loro", snapshot)
    return book_id


def open_book(app: Session, book_id: str) -> None:
    outcome = run(app, "await T.app.library.openBook(arguments[0]); return null;", book_id)
    if outcome:
        raise AssertionError(outcome)
    app.wait_for("!!document.querySelector('.manuscript .wyst-editor')", timeout=20)


class TypographyTest(unittest.TestCase):
    def test_alt_3_sets_bitter_for_this_book_only_and_new_books_start_from_it(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Salt Road")
            self.assertEqual({k: v for k, v in look(app).items() if k != "stored"}, LITERATA)
            app.key_chord(ALT, "3")
            app.wait_for("document.querySelector('.column').style.getPropertyValue('--text-font')"
                         " === 'Bitter, Georgia, serif'", timeout=10)
            self.assertEqual(look(app), {**BITTER, "stored": {"face": "slab", "size": "medium",
                                         "width": "normal", "paragraphs": "english",
                                         "spacing": "tight"}})
            # The key typed nothing into the text.
            self.assertEqual(app.execute("return window.__tanselTest.openTexts()"), [""])
            salt_road = app.execute("return window.__tanselTest.app.library.open.id")
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'",
                         timeout=20)
            click_close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0)

        old = write_old_book(profile.library, "Ancien")
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            open_book(app, salt_road)
            self.assertEqual({k: v for k, v in look(app).items() if k != "stored"}, BITTER)
            open_book(app, old)
            self.assertEqual(look(app), {**LITERATA, "stored": None})
            entry = run(app, "return await T.app.library.create('Third');")
            open_book(app, entry["id"])
            self.assertEqual(look(app)["stored"]["face"], "slab")
            self.assertEqual(look(app)["font"], BITTER["font"])


    def test_the_paragraph_read_at_the_top_stays_there_through_a_face_change(self):
        paragraphs = [f"Paragraph {n}: the salt carriers came down from the hills at dusk, each with "
                      "a sack on his back and a lamp he never lit." for n in range(40)]
        with Session() as app:
            app.set_window_rect(x=0, y=0, width=1280, height=800)
            open_new_book(app, "Long Road")
            self.assertIsNone(run(app, """
                const engine = T.app.library.open.engine;
                for (const block of [...engine.children]) engine.delete(block);
                const chapter = engine.insertPending('region', { regionType: 'chapter', text: 'The Coast' });
                for (const text of arguments[0]) engine.insertPending('paragraph', { text }, chapter.id);
                await engine.transact(() => undefined);
                return null;""", paragraphs))
            top_of = """
                const sheet = document.querySelector('.sheet');
                const p = [...document.querySelectorAll('.manuscript [data-block-type=paragraph]')]
                    .find((e) => e.textContent.startsWith('Paragraph 20:'));
                if (arguments[0]) sheet.scrollTop += p.getBoundingClientRect().top - sheet.getBoundingClientRect().top - 90;
                return p.getBoundingClientRect().top - sheet.getBoundingClientRect().top;"""
            app.wait_for("document.querySelectorAll('.manuscript [data-block-type=paragraph]').length === 40")
            before = app.execute(top_of, True)
            app.key_chord(ALT, "3")
            app.wait_for("document.querySelector('.column').style.getPropertyValue('--text-font')"
                         " === 'Bitter, Georgia, serif'", timeout=10)
            app.wait_for("document.querySelector('.manuscript').getAnimations().length === 0", timeout=10)
            # The reading place is held for 600 ms after the change.
            app.wait_until(lambda: abs(app.execute(top_of, False) - before) <= 2, timeout=3)
            self.assertGreater(app.execute("return document.querySelector('.sheet').scrollTop"), 0)

# The open book's first scene (made below), its goal fields and its word count.
SCENE = """
    const engine = window.__tanselTest.app.library.open.engine;
    const find = (blocks) => { for (const b of blocks) { if (b.type === 'region' && b.regionType === 'scene') return b;
                               const inner = find(b.children ?? []); if (inner) return inner; } };
    return find(engine.children);"""
FIELDS = "const scene = (() => {" + SCENE + "})(); return { fields: scene.rawFields, words: scene.wordCount };"

BOOK = """
    const engine = T.app.library.open.engine;
    for (const block of [...engine.children]) engine.delete(block);
    const chapter = engine.insertPending('region', { regionType: 'chapter', text: 'The Ford' });
    const scene = engine.insertPending('region', { regionType: 'scene', text: '' }, chapter.id);
    engine.insertPending('paragraph', { text: arguments[0] }, scene.id);
    await engine.transact(() => undefined);
    return null;"""

# Selects the first `n` characters of the scene's paragraph, in the page.
SELECT = """
    const paragraph = document.querySelector('.manuscript .wyst-region [data-block-type=paragraph]');
    const text = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT).nextNode();
    paragraph.closest('.wyst-editor').focus();
    document.getSelection().setBaseAndExtent(text, 0, text, arguments[0]);"""


class PlaceGoalTest(unittest.TestCase):
    def test_a_reached_goal_stays_recorded_after_a_cut_and_undo_passes_over_goal_changes(self):
        with Session() as app:
            open_new_book(app, "The Ford")
            self.assertIsNone(run(app, BOOK, " ".join(["word"] * 1000)))
            app.wait_for("!!document.querySelector('.manuscript .wyst-region [data-block-type=paragraph]')")
            set_goal = ("const scene = (() => {" + SCENE + "})();"
                        "return T.app.library.open.goals.setPlaceGoal(scene, arguments[0]);")
            self.assertTrue(run(app, set_goal, 800))
            reached = app.execute(FIELDS)["fields"]["goalReached"]
            self.assertEqual(reached["words"], 800)

            # 300 words selected and deleted with the keyboard: the record stays, and a settle
            # keeps it.
            app.execute(SELECT, 300 * len("word "))
            press(app, BACKSPACE)
            app.wait_until(lambda: app.execute(FIELDS)["words"] == 700, timeout=10)
            self.assertFalse(run(app, "return T.app.library.open.goals.settle();"))
            self.assertEqual(app.execute(FIELDS)["fields"]["goalReached"], reached)

            # A goal change is no undo step: Ctrl+Z brings the cut words back, not the old goal.
            self.assertTrue(run(app, set_goal, 900))
            self.assertNotIn("goalReached", app.execute(FIELDS)["fields"])
            app.key_chord(CONTROL, "z")
            app.wait_until(lambda: app.execute(FIELDS)["words"] == 1000, timeout=10)
            self.assertEqual(app.execute(FIELDS)["fields"]["goal"], 900)
            # Settled by this call, or already by the settle the word change scheduled 400 ms
            # after it, when the machine is slow to get here.
            run(app, "return T.app.library.open.goals.settle();")
            self.assertEqual(app.execute(FIELDS)["fields"]["goalReached"]["words"], 900)


if __name__ == "__main__":
    unittest.main()
