"""Editing in the book editor of the real window (WebKitGTK): Enter, Shift+Enter, Backspace and
Delete reach the editor's named editing commands through the browser's input events."""

import unittest

from tansel_e2e import BACKSPACE, DELETE, ENTER, SHIFT, Profile, Session

MOUNTED = "window.__tanselMounted === true"
HOME, END = "\ue011", "\ue010"
# The texts of the paragraphs of the manuscript, in order.
PARAGRAPHS = ("[...document.querySelectorAll('.manuscript [data-block-type=paragraph]')]"
              ".map((p) => p.textContent).filter((text) => text.trim() !== '')")


def press(app: Session, *keys: str) -> None:
    app.key_chord(*keys)


class EditingCommandsTest(unittest.TestCase):
    def test_enter_line_break_backspace_and_delete_in_a_new_book(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            app.wait_for("document.activeElement?.classList.contains('title-field')")
            app.type_text(app.find(".title-field"), "Editing")
            press(app, ENTER)
            app.wait_for("!!document.querySelector('.row.on')")
            press(app, ENTER)
            app.wait_for("!!document.querySelector('.manuscript .wyst-editor')", timeout=20)
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.type_text(editor, "Alpha")
            press(app, ENTER)
            app.type_text(editor, "Beta")
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['Alpha', 'Beta'])")
            # Backspace at the start of a paragraph joins it to the one before.
            press(app, HOME)
            press(app, BACKSPACE)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['AlphaBeta'])")
            # Shift+Enter breaks the line inside the paragraph; Delete at its end joins nothing away.
            press(app, SHIFT, ENTER)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['Alpha\\nBeta'])")
            press(app, BACKSPACE)
            press(app, END)
            press(app, DELETE)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['AlphaBeta'])")
            self.assertEqual(app.execute(f"return {PARAGRAPHS}"), ["AlphaBeta"])


if __name__ == "__main__":
    unittest.main()
