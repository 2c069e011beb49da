"""The novel gestures in the real window (WebKitGTK): a chapter made with Ctrl+Enter on a blank
paragraph, its title typed, Enter into its text, a scene break from a "* * *" line; after a
restart the structure and the caret are there, the gesture hint is gone for good and Ctrl+/
brings it back."""

import json
import unittest

from tansel_e2e import CONTROL, ENTER, MOUNTED, Profile, Session, open_chosen_row, open_new_book, press

OUTLINE = """
const engine = window.__tanselTest.app.library.open.engine;
const shape = (blocks) => blocks.map((block) => block.type === 'region'
  ? [block.regionType + ':' + block.title, shape(block.children)]
  : (block.textBehavior?.text ?? '<' + block.type + '>'));
return shape(engine.children);
"""

# The place that holds the caret's block, as [its type, its rank among the places of its parent].
CARET_PLACE = """
const engine = window.__tanselTest.app.library.open.engine;
const block = engine.selection.anchorBlock;
const place = block?.parent;
if (!place || place.type !== 'region') return null;
return [place.regionType, place.index];
"""

HINT = "!!document.querySelector('[data-gesture-hint]')"
EXPECTED = ["Opening line.", ["chapter:Un", [["scene:", ["First."]], ["scene:", [""]]]]]


class NovelGesturesTest(unittest.TestCase):
    def test_a_chapter_and_a_scene_break_survive_a_restart_and_the_hint_is_learned(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Gestures")
            app.wait_for(HINT)
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.type_text(editor, "Opening line.")
            press(app, ENTER)
            app.key_chord(CONTROL, ENTER)
            app.wait_for("!!document.querySelector('.manuscript .wyst-region[data-region-type=chapter]')")
            app.type_text(editor, "Un")
            press(app, ENTER)
            app.type_text(editor, "First.")
            press(app, ENTER)
            app.type_text(editor, "* * *")
            press(app, ENTER)
            app.wait_for("document.querySelectorAll('.manuscript .wyst-region[data-region-type=scene]').length === 2")
            self.assertEqual(app.execute(OUTLINE), EXPECTED)
            self.assertEqual(app.execute(CARET_PLACE), ["scene", 1])
            learned = json.loads(app.execute("return localStorage.getItem('tansel.gestures.learned')"))
            self.assertEqual(sorted(learned), ["next", "scene"])
            app.wait_for(f"!{HINT}", timeout=5)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)
            # The corner buttons come back once the typing state ends.
            app.wait_for("!document.querySelector('.book-stage.typing')")
            app.click(app.find('.corner-button[aria-label="Library"]'))
            app.wait_for("!!document.querySelector('.library .row.on')")

        with Session(profile=profile) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            open_chosen_row(app)
            app.wait_for("document.querySelectorAll('.manuscript .wyst-region[data-region-type=scene]').length === 2")
            self.assertEqual(app.execute(OUTLINE), EXPECTED)
            app.wait_until(lambda: app.execute(CARET_PLACE) == ["scene", 1])
            self.assertFalse(app.execute(f"return {HINT}"))
            app.key_chord(CONTROL, "/")
            app.wait_for(HINT)
            self.assertEqual(app.execute("return localStorage.getItem('tansel.gestures.learned')"), "[]")


if __name__ == "__main__":
    unittest.main()
