"""The book view's modes in the real window (WebKitGTK): Ctrl+E opens the export view and leaves
the selection as it was; while an update waits its corner stands clear of the book's buttons; a
place being placed refuses the export; an import review shows no writing tools and takes neither
the face keys nor Ctrl+E. Screenshots of the waiting update and the review are kept."""

import json
import unittest

from tansel_e2e import ALT, ARTIFACTS, CONTROL, ENTER, ESCAPE, LEFT, MOUNTED, SHIFT, Session, SessionTestCase, open_new_book, press, type_keys
from test_pending_imports import CARD, IMPORTS, novel_with_two_doubts, read_path

EXPORT_SHOWN = "!!document.querySelector('.export-view')"
APP = "window.__tanselTest.app"
# The boxes of the book's right corner buttons and of the update corner, as [left, top, right, bottom].
BOXES = """
const box = (selector) => { const r = document.querySelector(selector)?.getBoundingClientRect();
  return r ? [r.left, r.top, r.right, r.bottom] : null; };
return { type: box('.type-button'), export: box('.export-corner'), update: box('[data-update-corner]') };"""
# What a press at the centre of the book's export button reaches.
AT_EXPORT = """
const r = document.querySelector('.export-corner').getBoundingClientRect();
return !!document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('.export-corner');"""


def overlap(first: list, second: list) -> bool:
    return first[0] < second[2] and second[0] < first[2] and first[1] < second[3] and second[1] < first[3]


class BookModesTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app.set_window_rect(x=0, y=0, width=1280, height=800)
        cls.app.wait_for("innerWidth === 1280 && innerHeight === 800")
        open_new_book(cls.app, "Modes")

    def test_ctrl_e_opens_the_export_view_and_marks_nothing(self):
        app = self.app
        app.click(app.find(".manuscript .wyst-editor"))
        type_keys(app, "Douze soldats")
        steps = [{"type": "keyDown", "value": SHIFT}]
        for _ in range(7):
            steps += [{"type": "keyDown", "value": LEFT}, {"type": "keyUp", "value": LEFT}]
        app.actions([{"type": "key", "id": "keyboard", "actions": steps + [{"type": "keyUp", "value": SHIFT}]}])
        app.wait_for("getSelection().toString() === 'soldats'")
        app.key_chord(CONTROL, "e")
        app.wait_for(EXPORT_SHOWN)
        self.assertEqual(app.execute("return document.querySelectorAll('.manuscript .wyst-inline-code').length"), 0)
        self.assertEqual(app.execute("return JSON.stringify(window.__tanselTest.app.library.open.engine.children[0].delta ?? null)"),
                         json.dumps([{"insert": "Douze soldats"}], separators=(",", ":")))
        press(app, ESCAPE)
        app.wait_for("!" + EXPORT_SHOWN)

    def test_a_waiting_update_stands_clear_of_the_books_buttons(self):
        app = self.app
        app.wait_for("!document.querySelector('.book-stage.typing')", timeout=10)
        app.execute(f"{APP}.updater.state = 'ready'")
        self.addCleanup(app.execute, f"{APP}.updater.state = 'idle'")
        app.wait_for("!!document.querySelector('[data-update-corner]') && !!document.querySelector('.corner-right.update-waiting')")
        # The corner moves with a transition of nothing: the boxes are read once they rest.
        app.wait_until(lambda: not any(overlap(app.execute(BOXES)[name], app.execute(BOXES)["update"]) for name in ("type", "export")), timeout=5)
        boxes = app.execute(BOXES)
        self.assertLessEqual(boxes["export"][2], boxes["update"][0])
        self.assertTrue(app.execute(AT_EXPORT))
        (ARTIFACTS / "e2e-book-update-waiting.png").write_bytes(app.screenshot())

    def test_the_export_panel_keeps_its_own_look(self):
        export_panel_look(self, self.app, "en", "Title page")

    def test_place_labels_read_once_and_a_chapter_after_opening_text_has_its_space(self):
        app = self.app
        result = app.execute_async("const done = arguments[arguments.length - 1];"
                                   f"(async () => {{ {PLACES} }})().then(() => done(true), (e) => done(String(e)));")
        self.assertIs(result, True, result)
        # The caret is in the part: its label shows "Part I" alone, not "Part IPart 1".
        app.wait_until(lambda: app.execute(PART_LABEL)[0], timeout=5)
        part = app.execute(PART_LABEL)
        self.assertEqual(part[1:3], ["0px", '"Part I"'])
        # The part follows the opening words: its seam keeps the space above it.
        self.assertEqual(part[3], "180px")

    def test_the_caret_line_stays_clear_of_the_bottom_edge(self):
        app = self.app
        result = app.execute_async("const done = arguments[arguments.length - 1];"
                                   f"(async () => {{ {EMPTY_BOOK} }})().then(() => done(true), (e) => done(String(e)));")
        self.assertIs(result, True, result)
        # Line after line at the end of the book: once the page is full, the caret's line stays as
        # far from the bottom edge as the faded band keeps it from the top (84 px).
        clearance = []
        for _ in range(24):
            type_keys(app, "A line of the story that is long enough.\n")
            clearance.append(app.execute(CARET_CLEARANCE))
        self.assertTrue(all(height > 0 for _, height in clearance), clearance)
        self.assertGreaterEqual(min(below for below, _ in clearance[-8:]), 83, clearance)

    def test_a_place_being_placed_refuses_the_export(self):
        app = self.app
        app.execute("window.__tanselTest.app.library.open.engine.selection.root.focus()")
        if not app.execute("return !!document.querySelector('.book-stage.plan-open')"):
            app.key_chord(CONTROL, "j")
        app.wait_for("!!document.querySelector('.book-stage.plan-open .drawer-button')")
        app.execute("document.querySelector('.drawer-button').click()")
        app.wait_for("!!document.querySelector('.drawer-entry')")
        press(app, "c")
        app.wait_for("!!document.querySelector('[data-testid=placement-ghost]')")
        app.key_chord(CONTROL, "e")
        self.assertFalse(app.execute(f"return {EXPORT_SHOWN}"))
        self.assertTrue(app.execute("return !!document.querySelector('[data-testid=placement-ghost]')"))
        press(app, ESCAPE)
        app.wait_for("!document.querySelector('[data-testid=placement-ghost]')")


# The look of the export panel's title-page choice, which no class of the book view may style.
TITLE_PAGE_LOOK = """
const label = document.querySelector('.export-view .layout-choices .title-page-choice');
if (!label) return null;
const style = getComputedStyle(label);
return [style.fontSize, style.fontFamily.split(',')[0].replaceAll('"', '').trim(), label.textContent.trim()];"""

PLACES = """
const engine = window.__tanselTest.app.library.open.engine;
for (const block of [...engine.children]) engine.delete(block);
engine.insertPending('paragraph', { text: 'Opening words before any place.' });
const part = engine.insertPending('region', { regionType: 'part', text: '' });
const first = engine.insertPending('paragraph', { text: 'The part opens.' }, part.id);
const chapter = engine.insertPending('region', { regionType: 'chapter', text: '' }, part.id);
engine.insertPending('paragraph', { text: 'Inside the chapter.' }, chapter.id);
await engine.transact(() => undefined);
engine.selection.root.focus();
await engine.focus({ from: { block: engine.blocks.get(first.id), offset: 0 } });
"""
EMPTY_BOOK = """
const engine = window.__tanselTest.app.library.open.engine;
for (const block of [...engine.children]) engine.delete(block);
const first = engine.insertPending('paragraph', { text: '' });
await engine.transact(() => undefined);
engine.selection.root.focus();
await engine.focus({ from: { block: engine.blocks.get(first.id), offset: 0 } });
"""
# How far the caret's line stands above the window's bottom edge, and its height.
CARET_CLEARANCE = """
const node = getSelection().focusNode;
const block = (node.nodeType === 1 ? node : node.parentElement).closest('[data-block-id]');
const box = getSelection().getRangeAt(0).getBoundingClientRect();
const line = box.height > 0 ? box : block.getBoundingClientRect();
return [Math.round(innerHeight - line.bottom), Math.round(line.height)];"""

# The part's label (its own text hidden, the numbered prefix drawn) and its seam's top margin.
PART_LABEL = """
const region = document.querySelector('.manuscript .wyst-region[data-region-type=part]');
const label = region.querySelector(':scope > .wyst-region-seam .wyst-region-label');
return [region.hasAttribute('data-region-caret'), getComputedStyle(label).fontSize,
        getComputedStyle(label, '::before').content, getComputedStyle(region.querySelector(':scope > .wyst-region-seam')).marginTop];"""


def export_panel_look(test: unittest.TestCase, app: Session, language: str, label: str) -> None:
    """Opens the export view on a paged format and checks the title-page choice's own look."""
    app.execute("window.__tanselTest.app.library.open.engine.selection.root.focus()")
    app.key_chord(CONTROL, "e")
    app.wait_for(EXPORT_SHOWN)
    app.click(app.find('[data-format="pdf"]'))
    app.wait_for("!!document.querySelector('.export-view .layout-choices .title-page-choice')")
    size, family, text = app.execute(TITLE_PAGE_LOOK)
    test.assertEqual((size, text), ("13px", label))
    test.assertNotIn("Serif", family)
    (ARTIFACTS / f"e2e-export-panel-{language}.png").write_bytes(app.screenshot())
    press(app, ESCAPE)
    app.wait_for("!" + EXPORT_SHOWN)


class FrenchExportPanelTest(SessionTestCase):
    session_options = {"extra_env": {"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr"}}

    def test_the_export_panel_keeps_its_own_look_in_french(self):
        self.app.set_window_rect(x=0, y=0, width=1280, height=800)
        open_new_book(self.app, "Le Sel")
        export_panel_look(self, self.app, "fr", "Page de titre")


class ReviewModeTest(unittest.TestCase):
    def test_a_review_shows_no_writing_tools_and_takes_no_writing_keys(self):
        with Session() as app:
            manuscript = app.profile.root / "The Storm.txt"
            manuscript.write_text(novel_with_two_doubts(), encoding="utf-8")
            app.wait_for(MOUNTED, timeout=20)
            read_path(app, manuscript)
            app.wait_for(f"{CARD}?.dataset.phase === 'ready'", timeout=20)
            # The card's main button has the screens' main look, not the browser's.
            look = app.execute("const s = getComputedStyle(document.querySelector('.import-card .import-review'));"
                               " return [s.backgroundColor, s.color, s.borderTopWidth, s.fontFamily.split(',')[0]];")
            self.assertEqual(look, ["rgb(17, 17, 17)", "rgb(255, 255, 255)", "0px", "Geist"])
            (ARTIFACTS / "e2e-import-card.png").write_bytes(app.screenshot())
            app.execute("document.querySelector('.library-stage').focus()")
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing?.book && !!document.querySelector('.manuscript .wyst-editor')", timeout=20)
            app.execute(f"{IMPORTS}.reviewing.book.engine.selection.root.focus()")
            face = f"return {IMPORTS}.reviewing.book.typography?.values.face ?? null"
            before = (app.execute(face), app.execute("return localStorage.getItem('tansel.typography.lastChoice')"))
            app.key_chord(ALT, "3")
            app.key_chord(CONTROL, "e")
            # A round trip later, nothing has changed: no face, no export view, no file.
            self.assertEqual((app.execute(face), app.execute("return localStorage.getItem('tansel.typography.lastChoice')")), before)
            self.assertFalse(app.execute(f"return {EXPORT_SHOWN}"))
            self.assertEqual(app.execute("return document.querySelectorAll('.manuscript .wyst-inline-code').length"), 0)
            self.assertEqual(app.execute("return [!!document.querySelector('.corner-right'), !!document.querySelector('.type-button'),"
                                         " !!document.querySelector('.export-corner'), !!document.querySelector('[data-gesture-hint]')]"),
                             [False, False, False, False])
            self.assertFalse((app.profile.library / "Exports").exists())
            (ARTIFACTS / "e2e-book-review.png").write_bytes(app.screenshot())


if __name__ == "__main__":
    unittest.main()
