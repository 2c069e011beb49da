"""The plan in the real window (WebKitGTK): in a book of one part with two chapters, Ctrl+J shows
the plan beside the text (the column slides over), its rows read the places' labels, and from
the plan's keys the second chapter moves above the first in one step that Ctrl+Z undoes. A new
chapter placed from the plan's drawer in the middle of a scene takes the rest of it along, one
Ctrl+Z gives the book back, and a placement cancelled with Escape leaves the book file alone."""

import time
import unittest

from tansel_e2e import ALT, CONTROL, ENTER, ESCAPE, SHIFT, TAB, UP, Profile, Session, open_new_book, pointer_click, press

WRITE = """
const engine = window.__tanselTest.app.library.open.engine;
for (const block of [...engine.children]) engine.delete(block);
const part = engine.insertPending('region', { regionType: 'part', text: '' });
for (const [text, sceneText] of [['The first chapter opens.', 'A scene.'], ['The second chapter opens.', 'Another scene.']]) {
  const chapter = engine.insertPending('region', { regionType: 'chapter', text: '' }, part.id);
  engine.insertPending('paragraph', { text }, chapter.id);
  const scene = engine.insertPending('region', { regionType: 'scene', text: '' }, chapter.id);
  engine.insertPending('paragraph', { text: sceneText }, scene.id);
}
await engine.transact(() => undefined);
"""

OUTLINE = """
const engine = window.__tanselTest.app.library.open.engine;
const shape = (blocks) => blocks.map((block) => block.type === 'region'
  ? [block.regionType + ':' + block.title, shape(block.children)]
  : (block.textBehavior?.text ?? '<' + block.type + '>'));
return JSON.stringify(shape(engine.children));
"""



def caret_at(path: str, offset: int) -> str:
    """The script that puts the caret in the block at the path of children (".children[0]...")."""
    return f"""
const engine = window.__tanselTest.app.library.open.engine;
const block = engine{path};
engine.selection.root.focus();
await engine.focus({{ from: {{ block, offset: {offset} }} }});
"""


CARET_IN_SECOND = caret_at(".children[0].children[1].children[0]", 0)

# The rows of the part and its chapters (the scenes are named by their first words).
ROW_NAMES = "return [...document.querySelectorAll('.plan .row.place .row-text')].map((e) => e.textContent)"
FOCUSED_ROW = "return document.activeElement?.closest('.plan .row')?.querySelector('.row-text')?.textContent ?? null"
SECOND = "[...document.querySelectorAll('.manuscript [data-block-type=paragraph]')].find((e) => e.textContent === 'The second chapter opens.')"


class PlanTest(unittest.TestCase):
    def test_a_chapter_moved_from_the_plan_keys_is_undone_in_one_step(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Plan Walk")
            app.execute_async("const done = arguments[arguments.length - 1];"
                              f"(async () => {{ {WRITE} }})().then(() => done(true), (e) => done(String(e)));")
            app.wait_for(f"!!{SECOND}")
            before = app.execute(OUTLINE)
            app.execute_async("const done = arguments[arguments.length - 1];"
                              f"(async () => {{ {CARET_IN_SECOND} }})().then(() => done(true), (e) => done(String(e)));")
            app.wait_for("document.activeElement?.closest('.manuscript') !== null")
            sheet_left = "return getComputedStyle(document.querySelector('.sheet')).left"
            self.assertEqual(app.execute(sheet_left), "0px")

            app.key_chord(CONTROL, "j")
            app.wait_for("!!document.querySelector('.book-stage.plan-open .plan .row')")
            app.wait_until(lambda: app.execute(sheet_left) == "288px", timeout=5)
            app.wait_until(lambda: app.execute(ROW_NAMES) == ["Part I", "Chapter 1", "Chapter 2"], timeout=5)
            app.wait_for("document.querySelector('.plan .row.here .row-text')?.textContent === 'Chapter 2'")

            # Shift+Tab leaves the manuscript for the plan's row of the caret's place.
            app.key_chord(SHIFT, TAB)
            app.wait_until(lambda: app.execute(FOCUSED_ROW) == "Chapter 2", timeout=5)
            app.key_chord(ALT, UP)
            moved = ('[["part:",[["chapter:",["The second chapter opens.",["scene:",["Another scene."]]]],'
                     '["chapter:",["The first chapter opens.",["scene:",["A scene."]]]]]]]')
            app.wait_until(lambda: app.execute(OUTLINE) == moved, timeout=10)
            app.wait_until(lambda: app.execute(ROW_NAMES) == ["Part I", "Chapter 1", "Chapter 2"], timeout=5)
            app.wait_until(lambda: app.execute(FOCUSED_ROW) == "Chapter 1", timeout=5)

            app.key_chord(CONTROL, "z")
            app.wait_until(lambda: app.execute(OUTLINE) == before, timeout=5)


PLACEMENT_BOOK = """
const engine = window.__tanselTest.app.library.open.engine;
for (const block of [...engine.children]) engine.delete(block);
const chapter = engine.insertPending('region', { regionType: 'chapter', text: '' });
const a = engine.insertPending('region', { regionType: 'scene', text: '' }, chapter.id);
for (const text of ['A one.', 'A two.', 'A three.']) engine.insertPending('paragraph', { text }, a.id);
const b = engine.insertPending('region', { regionType: 'scene', text: '' }, chapter.id);
engine.insertPending('paragraph', { text: 'B one.' }, b.id);
await engine.transact(() => undefined);
"""

CARET_IN_A_TWO = caret_at(".children[0].children[0].children[1]", 2)

SAVED = "document.querySelector('.save-status')?.dataset.status === 'saved'"


class PlacementTest(unittest.TestCase):
    def run_script(self, app, script):
        app.execute_async("const done = arguments[arguments.length - 1];"
                          f"(async () => {{ {script} }})().then(() => done(true), (e) => done(String(e)));")

    def click_drawer_button(self, app):
        """Clicks the drawer's "+" with the display's own pointer, as a writer does: the press moves
        focus out of the manuscript, and the drawer must still keep the caret it had."""
        pointer_click(app, ".drawer-button")

    def test_a_chapter_placed_mid_scene_takes_the_rest_and_is_undone_in_one_step(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            # At the screen's origin, the page's coordinates are the display's.
            app.set_window_rect(x=0, y=0, width=1280, height=800)
            app.wait_for("innerWidth === 1280 && innerHeight === 800")
            open_new_book(app, "Placing")
            self.run_script(app, PLACEMENT_BOOK)
            app.wait_for("[...document.querySelectorAll('.manuscript [data-block-type=paragraph]')].some((e) => e.textContent === 'B one.')")
            before = app.execute(OUTLINE)
            self.run_script(app, CARET_IN_A_TWO)
            app.wait_for("document.activeElement?.closest('.manuscript') !== null")
            app.key_chord(CONTROL, "j")
            app.wait_for("!!document.querySelector('.book-stage.plan-open .plan .row')")

            # A placement cancelled with Escape: the book file stays as it was.
            app.wait_for(SAVED, timeout=20)
            book_file = profile.library / "Placing.tansel"
            app.wait_until(book_file.exists, timeout=10)
            saved = book_file.read_bytes()
            self.click_drawer_button(app)
            app.wait_for("!!document.querySelector('.drawer-entry')")
            press(app, "c")
            app.wait_for("!!document.querySelector('[data-testid=placement-ghost]')")
            press(app, ESCAPE)
            app.wait_for("!document.querySelector('[data-testid=placement-ghost]')")
            self.assertEqual(app.execute(OUTLINE), before)
            time.sleep(5)
            self.assertEqual(book_file.read_bytes(), saved)

            self.click_drawer_button(app)
            app.wait_for("!!document.querySelector('.drawer-entry')")
            press(app, "c")
            app.wait_for("document.querySelector('[data-testid=placement-ghost] .ghost-num')?.textContent === 'Chapter 2'")
            app.wait_for("document.querySelector('.manuscript [data-placement-gap]')?.textContent === 'A two.'")
            press(app, ENTER)
            placed = ('[["chapter:",[["scene:",["A one."]]]],'
                      '["chapter:",[["scene:",["A two.","A three."]],["scene:",["B one."]]]]]')
            app.wait_until(lambda: app.execute(OUTLINE) == placed, timeout=10)
            app.wait_for("!document.querySelector('[data-placement]')")

            app.key_chord(CONTROL, "z")
            app.wait_until(lambda: app.execute(OUTLINE) == before, timeout=5)


if __name__ == "__main__":
    unittest.main()
