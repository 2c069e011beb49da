"""Where the writer's next key goes once a panel, a card or a drag ends, in the real window
(WebKitGTK): after Escape on the island's card, Escape in the typography panel and a drag of a
chapter in the plan, real keys (Ctrl+End, Enter, typing, Ctrl+Z) reach the manuscript, and the
book file holds the typed sentence as a paragraph of its own."""

import base64
import json
import zipfile
import unittest

from tansel_e2e import CONTROL, ESCAPE, SessionTestCase, open_new_book, pointer_click, press, type_keys

END = "\ue010"
SAVED = "document.querySelector('.save-status')?.dataset.status === 'saved'"
IN_MANUSCRIPT = "document.activeElement?.closest('.manuscript .wyst-editor') !== null"

BOOK = """
const engine = window.__tanselTest.app.library.open.engine;
for (const block of [...engine.children]) engine.delete(block);
for (const [title, text] of [['', 'Il marchait vers le village.'], ['', 'La nuit tombait.']]) {
  const chapter = engine.insertPending('region', { regionType: 'chapter', text: title });
  engine.insertPending('paragraph', { text }, chapter.id);
}
await engine.transact(() => undefined);
"""

OUTLINE = """
const engine = window.__tanselTest.app.library.open.engine;
const shape = (blocks) => blocks.map((block) => block.type === 'region'
  ? shape(block.children) : (block.textBehavior?.text ?? '<' + block.type + '>'));
return JSON.stringify(shape(engine.children));
"""

# The texts of the blocks of the saved book file, read by the page's own reader.
FILE_TEXTS = """
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
return window.__tanselTest.textsOf(bytes);
"""


class FocusReturnTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        app = cls.app
        app.set_window_rect(x=0, y=0, width=1280, height=800)
        app.wait_for("innerWidth === 1280 && innerHeight === 800")
        open_new_book(app, "Le Village")

    def run_script(self, script: str) -> None:
        result = self.app.execute_async("const done = arguments[arguments.length - 1];"
                                        f"(async () => {{ {script} }})().then(() => done(true), (e) => done(String(e)));")
        self.assertIs(result, True, result)

    def fresh_book(self) -> str:
        self.run_script(BOOK)
        self.app.wait_for("[...document.querySelectorAll('.manuscript [data-block-type=paragraph]')].some((e) => e.textContent === 'La nuit tombait.')")
        return self.app.execute(OUTLINE)

    def pointer_click(self, selector: str) -> None:
        # The corners and the island take no press while the writer types.
        self.app.wait_for("!document.querySelector('.book-stage.typing')", timeout=10)
        pointer_click(self.app, selector)

    def write_at_the_end(self, sentence: str) -> None:
        """Ctrl+End, Enter and a sentence, with real keys into whatever has the focus."""
        self.app.key_chord(CONTROL, END)
        type_keys(self.app, "\n" + sentence)

    def assert_file_holds(self, last: list) -> None:
        app = self.app
        app.wait_for(SAVED, timeout=20)
        book = next(app.profile.library.glob("*.tansel"))
        with zipfile.ZipFile(book) as archive:
            snapshot = archive.read("book.loro")
        texts = app.execute(FILE_TEXTS, base64.b64encode(snapshot).decode())
        self.assertEqual([text for text in texts if text][-len(last):], last)

    def test_after_escape_on_the_islands_card_keys_reach_the_manuscript(self):
        app = self.app
        self.fresh_book()
        app.execute("window.__tanselTest.app.library.open.engine.selection.root.focus()")
        self.pointer_click(".island")
        app.wait_for("document.querySelector('.island')?.classList.contains('open')")
        press(app, ESCAPE)
        app.wait_for("!document.querySelector('.island')?.classList.contains('open')")
        app.wait_for(IN_MANUSCRIPT)
        self.write_at_the_end("Le soir même")
        self.assert_file_holds(["La nuit tombait.", "Le soir même"])

    def test_after_escape_in_the_typography_panel_keys_reach_the_manuscript(self):
        app = self.app
        self.fresh_book()
        self.pointer_click(".type-button")
        app.wait_for("document.querySelector('.type-button')?.getAttribute('aria-expanded') === 'true'")
        self.pointer_click(".face-tile:not([aria-pressed='true'])")
        app.wait_for("!!document.activeElement?.closest('.typography-area')")
        press(app, ESCAPE)
        app.wait_for("document.querySelector('.type-button')?.getAttribute('aria-expanded') === 'false'")
        app.wait_for(IN_MANUSCRIPT)
        self.write_at_the_end("Au matin")
        self.assert_file_holds(["La nuit tombait.", "Au matin"])

    def test_after_a_drag_in_the_plan_undo_and_typing_reach_the_manuscript(self):
        app = self.app
        before = self.fresh_book()
        app.execute("window.__tanselTest.app.library.open.engine.selection.root.focus()")
        app.key_chord(CONTROL, "j")
        app.wait_for("document.querySelectorAll('.book-stage.plan-open .plan .row.place').length === 2")
        # The plan slides in: its rows are where the pointer finds them once it rests.
        app.wait_for("document.querySelector('.plan-area').getBoundingClientRect().left === 0 && "
                     "!document.querySelector('.plan-area').getAnimations({ subtree: true }).length")
        rows = app.execute("return [...document.querySelectorAll('.plan .row.place')].map((row) => {"
                           " const r = row.getBoundingClientRect(); return [r.left + r.width / 2, r.top, r.height]; })")
        (x, first_top, _), (_, second_top, height) = rows
        pointer = app.pointer()
        try:
            # The second chapter is dragged above the first, in small steps as a hand moves.
            pointer.move(int(x), int(second_top + height / 2))
            pointer.press()
            for y in range(int(second_top + height / 2), int(first_top + 2), -4):
                pointer.move(int(x), y)
            pointer.move(int(x), int(first_top + 2))
            app.wait_for("!!document.querySelector('.plan .drop-line')")
            pointer.release()
        finally:
            pointer.close()
        moved = json.dumps([["La nuit tombait."], ["Il marchait vers le village."]], separators=(",", ":"))
        app.wait_until(lambda: app.execute(OUTLINE) == moved, timeout=10)
        app.wait_for(IN_MANUSCRIPT)
        app.key_chord(CONTROL, "z")
        app.wait_until(lambda: app.execute(OUTLINE) == before, timeout=5)
        self.write_at_the_end("Le lendemain")
        self.assert_file_holds(["La nuit tombait.", "Le lendemain"])


if __name__ == "__main__":
    unittest.main()
