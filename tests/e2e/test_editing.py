"""Editing in the book editor of the real window (WebKitGTK): Enter, Shift+Enter, Backspace and
Delete reach the editor's named editing commands through the browser's input events."""

import unittest

from tansel_e2e import BACKSPACE, DELETE, ENTER, SHIFT, Profile, Session, open_new_book

HOME, END = "\ue011", "\ue010"
# The texts of the paragraphs of the manuscript, in order.
PARAGRAPHS = ("[...document.querySelectorAll('.manuscript [data-block-type=paragraph]')]"
              ".map((p) => p.textContent).filter((text) => text.trim() !== '')")


class EditingCommandsTest(unittest.TestCase):
    def test_enter_line_break_backspace_and_delete_in_a_new_book(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Editing")
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.type_text(editor, "Alpha")
            app.key_chord(ENTER)
            app.type_text(editor, "Beta")
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['Alpha', 'Beta'])")
            # Backspace at the start of a paragraph joins it to the one before.
            app.key_chord(HOME)
            app.key_chord(BACKSPACE)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['AlphaBeta'])")
            # Shift+Enter breaks the line inside the paragraph; Delete at its end joins nothing away.
            app.key_chord(SHIFT, ENTER)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['Alpha\\nBeta'])")
            app.key_chord(BACKSPACE)
            app.key_chord(END)
            app.key_chord(DELETE)
            app.wait_for(f"JSON.stringify({PARAGRAPHS}) === JSON.stringify(['AlphaBeta'])")
            self.assertEqual(app.execute(f"return {PARAGRAPHS}"), ["AlphaBeta"])


if __name__ == "__main__":
    unittest.main()
