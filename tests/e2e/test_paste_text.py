"""A book's whole text on the clipboard as plain text only (the engine's Markdown of the book, as
another program would hand it over, without the engine's own form or HTML) pasted into a new book
in the real window (WebKitGTK): the places come back with their types, titles and nesting, and
the text inside them."""

import json
import unittest

from tansel_e2e import CONTROL, Profile, Session, create_and_open_book, open_new_book

ENGINE = "const engine = window.__tanselTest.app.library.open.engine;"

# The open book as nested [place type, title, children] and [type, text] entries.
OUTLINE = ENGINE + """
const shape = (blocks) => blocks.map((block) => block.type === 'region'
  ? [block.regionType, block.title, shape(block.children)]
  : [block.type, block.textBehavior ? block.textBehavior.text : null, shape(block.children || [])]);
return shape(engine.children);
"""

IMPORT = ENGINE + "const [document, done] = arguments; engine.importJSON(document).then(done, (e) => done(String(e)));"

# The caret in the first paragraph of the first scene.
CARET_IN_TEXT = ENGINE + """
const paragraph = engine.children[0].children[0].children[0].children[0];
const point = paragraph.getDOMPoint(0);
engine.selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
"""

# The next copy puts the whole book's text on the clipboard, as plain text only; every paste
# records the formats it had.
PLAIN_COPIES = ENGINE + """
window.addEventListener('copy', (event) => {
  event.clipboardData.clearData();
  event.clipboardData.setData('text/plain', engine.serialize('markdown'));
  event.preventDefault();
}, { once: true });
window.__pastedFormats = [];
window.addEventListener('paste', (event) => window.__pastedFormats.push([...event.clipboardData.types]), true);
"""

PUT_CARET = ENGINE + """
const first = engine.children[0];
const point = first.getDOMPoint(0);
engine.selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
"""


def region(place_type: str, title: str, children: list) -> dict:
    return {"type": "region", "props": {"regionType": place_type, "fields": {}},
            "content": [{"text": title}] if title else [], "children": children}


def paragraph(text: str) -> dict:
    return {"type": "paragraph", "content": [{"text": text}]}


BOOK = {"version": "1", "blocks": [
    region("part", "The Crossing", [
        region("chapter", "Harbour", [
            region("scene", "", [paragraph("The boat was late."),
                                 {"type": "dialogue", "content": [{"text": "Again?"}]}]),
            region("scene", "Night", [paragraph("Lights on the water.")]),
        ]),
        region("chapter", "Open sea", [
            region("scene", "", [paragraph("Nothing but *waves* and # marks."),
                                 {"type": "blockquote", "content": [{"text": "A line quoted."}]}]),
        ]),
    ]),
    region("part", "Landfall", [
        region("chapter", "", [region("scene", "", [paragraph("Sand.")])]),
    ]),
]}

TARGET = {"version": "1", "blocks": [paragraph("")]}


class PlainTextPasteTest(unittest.TestCase):
    def wait_outline(self, app: Session, expected: list) -> None:
        compact = json.dumps(expected, separators=(",", ":"))
        try:
            app.wait_until(lambda: json.dumps(app.execute(OUTLINE), separators=(",", ":")) == compact, timeout=15)
        except Exception:
            self.assertEqual(app.execute(OUTLINE), expected)

    def test_a_book_copied_as_plain_text_pastes_back_its_places(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Source")
            self.assertTrue(app.execute_async(IMPORT, BOOK))
            source = app.execute(OUTLINE)
            self.assertEqual([entry[0] for entry in source], ["part", "part"])
            app.execute(PLAIN_COPIES)
            app.execute(CARET_IN_TEXT)
            app.key_chord(CONTROL, "a")
            app.key_chord(CONTROL, "c")

            create_and_open_book(app, "Target")
            self.assertTrue(app.execute_async(IMPORT, TARGET))
            app.execute(PUT_CARET)
            app.key_chord(CONTROL, "v")

            # The places follow the empty paragraph that held the caret.
            self.wait_outline(app, [["paragraph", "", []]] + source)
            self.assertEqual(app.execute("return window.__pastedFormats;"), [["text/plain"]])
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)


if __name__ == "__main__":
    unittest.main()
