"""The settings sheet in the real window: Ctrl+, opens it over the editor and Escape gives the
caret back where it was; Tab goes round inside the sheet; Ctrl+Shift+, opens nothing."""

from tansel_e2e import CONTROL, ESCAPE, SHIFT, TAB, SessionTestCase, open_new_book, press

FOCUSED_SECTION = "document.activeElement?.dataset?.section ?? null"
CARET = ("(() => { const s = getSelection(); return [!!document.activeElement?.closest('.wyst-editor'), "
         "s.focusNode?.textContent ?? null, s.focusOffset]; })()")


class SettingsSheetTest(SessionTestCase):
    def test_the_sheet_opens_over_the_editor_keeps_tab_inside_and_gives_the_caret_back(self):
        app = self.app
        open_new_book(app, "Salt Roads")
        editor = app.find(".manuscript .wyst-editor")
        app.click(editor)
        app.type_text(editor, "North wind")
        before = app.execute(f"return {CARET}")
        self.assertTrue(before[0])

        app.key_chord(CONTROL, SHIFT, ",")
        self.assertFalse(app.execute("return !!document.querySelector('.settings-sheet')"))
        app.key_chord(CONTROL, ",")
        app.wait_for(f"{FOCUSED_SECTION} === 'general'")
        app.key_chord(SHIFT, TAB)
        self.assertNotEqual(app.execute(f"return {FOCUSED_SECTION}"), "general")
        self.assertTrue(app.execute("return !!document.activeElement.closest('.settings-sheet')"))
        press(app, TAB)
        app.wait_for(f"{FOCUSED_SECTION} === 'general'")

        press(app, ESCAPE)
        app.wait_for("!document.querySelector('.settings-sheet')")
        self.assertEqual(app.execute(f"return {CARET}"), before)
        press(app, "!")
        app.wait_for("document.querySelector('.manuscript').textContent.includes('North wind!')")
