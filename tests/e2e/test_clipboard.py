"""Copy, cut and paste in the book editor of the real window (WebKitGTK), through the system
clipboard and the engine's own copy, cut and paste keys: three paragraphs with marks copied
from one book are pasted into a place of another with their text, marks and places; a cut over
a block the clipboard cannot carry deletes nothing, and its copy pastes."""

import json
import unittest

from tansel_e2e import CONTROL, Profile, Session, create_and_open_book, open_new_book

ENGINE = "const engine = window.__tanselTest.app.library.open.engine;"

# The open book as nested [place type, title, children] and [type, runs] entries.
OUTLINE = ENGINE + """
const shape = (blocks) => blocks.map((block) => block.type === 'region'
  ? [block.regionType, block.title, shape(block.children)]
  : [block.type, block.textBehavior ? block.textBehavior.container.toDelta() : null]);
return shape(engine.children);
"""

# Replaces the open book's content with an engine JSON document.
IMPORT = ENGINE + "const [document, done] = arguments; engine.importJSON(document).then(done, (e) => done(String(e)));"

# Selects from [block, offset] to [block, offset], the blocks counted in document order.
SELECT = ENGINE + """
const [from, to] = arguments;
const blocks = [];
const walk = (list) => list.forEach((block) => { blocks.push(block); walk(block.children || []); });
walk(engine.children);
const start = blocks[from[0]].getDOMPoint(from[1]);
const end = blocks[to[0]].getDOMPoint(to[1]);
engine.selection.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
"""


def region(place_type: str, title: str, children: list) -> dict:
    return {"type": "region", "props": {"regionType": place_type, "fields": {}},
            "content": [{"text": title}] if title else [], "children": children}


def paragraph(*runs: dict) -> dict:
    return {"type": "paragraph", "content": list(runs)}


SOURCE = {"version": "1", "blocks": [region("chapter", "Source", [region("scene", "", [
    paragraph({"text": "The "}, {"text": "first", "bold": True}, {"text": " one"}),
    paragraph({"text": "Second", "italic": True}, {"text": " one"}),
    paragraph({"text": "Third one"}),
])])]}

TARGET = {"version": "1", "blocks": [region("chapter", "Target", [region("scene", "", [
    paragraph({"text": "Before after"}),
])])]}

PASTED = [["chapter", "Target", [["scene", "", [
    ["paragraph", [{"insert": "Before "}, {"insert": "first", "attributes": {"bold": True}}, {"insert": " one"}]],
    ["paragraph", [{"insert": "Second", "attributes": {"italic": True}}, {"insert": " one"}]],
    ["paragraph", [{"insert": "Thirdafter"}]],
]]]]]


class ClipboardTest(unittest.TestCase):
    def fill(self, app: Session, document: dict) -> None:
        self.assertTrue(app.execute_async(IMPORT, document))

    def settled_outline(self, app: Session, expected: list) -> None:
        compact = json.dumps(expected, separators=(",", ":"))
        app.wait_until(lambda: json.dumps(app.execute(OUTLINE), separators=(",", ":")) == compact, timeout=10)

    def test_copy_between_books_and_a_cut_that_keeps_what_it_cannot_carry(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Source")
            self.fill(app, SOURCE)
            source = app.execute(OUTLINE)
            # Chapter 0, scene 1, paragraphs 2..4: from "first" to the end of "Third".
            app.execute(SELECT, [2, 4], [4, 5])
            app.key_chord(CONTROL, "c")

            create_and_open_book(app, "Target")
            self.fill(app, TARGET)
            app.execute(SELECT, [2, 7], [2, 7])
            app.key_chord(CONTROL, "v")
            self.settled_outline(app, PASTED)

            # A block of a type this version does not know, between the first two paragraphs.
            app.execute_async(ENGINE + """
                const [done] = arguments;
                const scene = engine.children[0].children[0];
                const node = engine.tree.createNode(scene.id, 1);
                node.data.set('type', 'gallery');
                engine.transact(() => undefined).then(() => done(true));
            """)
            with_gallery = json.loads(json.dumps(PASTED))
            with_gallery[0][2][0][2].insert(1, ["gallery", None])
            self.settled_outline(app, with_gallery)
            # From "Before" (block 2) over the gallery (3) to "Second" (4): copied, nothing deleted.
            app.execute(SELECT, [2, 2], [4, 3])
            app.key_chord(CONTROL, "x")
            self.settled_outline(app, with_gallery)
            # Its copy pastes at the end of the last paragraph.
            app.execute(SELECT, [5, 10], [5, 10])
            app.key_chord(CONTROL, "v")
            with_gallery[0][2][0][2][3] = ["paragraph", [{"insert": "Thirdafterfore "},
                                                         {"insert": "first", "attributes": {"bold": True}},
                                                         {"insert": " one"}]]
            with_gallery[0][2][0][2].append(["paragraph", [{"insert": "Sec", "attributes": {"italic": True}}]])
            self.settled_outline(app, with_gallery)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)

            # The source book is unchanged by the copy.
            app.execute_async("""
                const [done] = arguments;
                const library = window.__tanselTest.app.library;
                const entry = library.books.find((book) => book.manifest.title === 'Source');
                library.openBook(entry.id).then(() => done(true), (e) => done(String(e)));
            """)
            app.wait_for("window.__tanselTest.app.library.open?.entry.manifest.title === 'Source'", timeout=20)
            self.settled_outline(app, source)


if __name__ == "__main__":
    unittest.main()
