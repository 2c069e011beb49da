"""The divider, callout and code blocks in the book editor of the real window (WebKitGTK): made by
their typed shortcuts, the code block's Enter keeping the indentation, Tab and Shift+Tab (which
WebKitGTK sends as an unidentified key) indenting and outdenting its lines, and its sideways
scroll keeping the caret clear of the edge."""

import unittest

from tansel_e2e import CONTROL, E2EError, SHIFT, TAB, Profile, Session, close_when_saved, open_new_book, press, type_keys, wait_value

END = "\ue010"
HOME = "\ue011"
RIGHT = "\ue014"
DOWN = "\ue015"

# The blocks of the manuscript outside the places, as [type, text, language or variant].
BLOCKS = """
const engine = window.__tanselTest.app.library.open.engine;
const out = [];
const walk = (blocks) => blocks.forEach((block) => {
  if (block.type === 'region') return walk(block.children);
  out.push([block.type, block.textBehavior ? block.textBehavior.text : null, block.language ?? block.variant ?? null]);
});
walk(engine.children);
return out;"""

# The code block's sideways scroll and the caret's distance from the right edge of its box.
CLEARANCE = """
const pre = document.querySelector('.manuscript pre.wyst-code');
const caret = document.getSelection().getRangeAt(0).getBoundingClientRect();
const box = pre.getBoundingClientRect();
return { scroll: pre.scrollLeft, right: box.left + pre.clientLeft + pre.clientWidth - caret.right, spellcheck: pre.spellcheck };"""


class BlocksTest(unittest.TestCase):
    def test_typed_blocks_and_the_code_blocks_keys(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Blocks")
            app.click(app.find(".manuscript .wyst-editor"))
            type_keys(app, "--- ! Mind")
            wait_value(app, BLOCKS, [["divider", None, None], ["callout", "Mind", "note"]])
            type_keys(app, "\nthe gap")
            wait_value(app, BLOCKS, [["divider", None, None], ["callout", "Mind\nthe gap", "note"]])

            # ArrowDown on the callout's last line opens a paragraph below it.
            press(app, DOWN)
            type_keys(app, "```js\nif (a) {\n  b();\nc")
            code = [["divider", None, None], ["callout", "Mind\nthe gap", "note"]]
            wait_value(app, BLOCKS, code + [["code", "if (a) {\n  b();\n  c", "js"]])
            self.assertEqual(app.execute("return document.querySelector('.manuscript select.wyst-code-lang').value;"), "js")

            app.key_chord(CONTROL, "a")
            app.key_chord(TAB)
            wait_value(app, BLOCKS, code + [["code", "  if (a) {\n    b();\n    c", "js"]])
            app.key_chord(SHIFT, TAB)
            app.key_chord(SHIFT, TAB)
            wait_value(app, BLOCKS, code + [["code", "if (a) {\nb();\nc", "js"]])
            self.assertTrue(app.execute("return document.activeElement?.closest('.manuscript .wyst-editor') !== null;"))

            # A caret walked right along a long line keeps at least 24 px inside the right edge
            # (WebKit's own reveal may leave it a character further in).
            press(app, END)
            type_keys(app, " " + " ".join(f"word{i}" for i in range(40)))
            press(app, HOME)
            app.wait_for("document.querySelector('.manuscript pre.wyst-code').scrollLeft === 0")
            app.actions([{"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": RIGHT}, {"type": "keyUp", "value": RIGHT}] * 150}])
            app.wait_for("document.querySelector('.manuscript pre.wyst-code').scrollLeft > 0")
            try:
                app.wait_until(lambda: 22 <= app.execute(CLEARANCE)["right"] <= 40, timeout=5)
            except E2EError:
                self.fail(f"the caret is not kept 24 px inside the right edge: {app.execute(CLEARANCE)}")
            self.assertFalse(app.execute(CLEARANCE)["spellcheck"])
            press(app, HOME)
            app.wait_for("document.querySelector('.manuscript pre.wyst-code').scrollLeft === 0")
            self.assertEqual(close_when_saved(app), 0)


if __name__ == "__main__":
    unittest.main()
