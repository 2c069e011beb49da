"""Media in a book, in the real window (WebKitGTK): a PNG pasted into a
book is drawn again after a restart, and a book that kept an image inside its document in the
earlier form opens, saves and reopens with the image still drawn."""

import base64
import unittest

from tansel_e2e import Profile, Session, close_when_saved, open_chosen_row, open_new_book

PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==")

ENGINE = "const engine = window.__tanselTest.app.library.open.engine;"

# The caret at the end of the first paragraph of the book.
CARET_IN_TEXT = ENGINE + """
const find = (blocks) => { for (const block of blocks) { if (block.type === 'paragraph') return block;
  const inner = find(block.children || []); if (inner) return inner; } };
const paragraph = find(engine.children);
const point = paragraph.getDOMPoint(paragraph.textBehavior.text.length);
engine.selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
"""

# A paste of the PNG as an image file, sent to the editor as the window would send it. (WebKitGTK
# hands a paste event no file for an image or a file list on the X clipboard, so the file is put
# on the event's transfer here.)
PASTE_PNG = """
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], 'shot.png', { type: 'image/png' }));
const event = new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
document.querySelector('.manuscript [data-wyst-root]').dispatchEvent(event);
return [event.defaultPrevented, [...transfer.types]];
"""

# Every image of the book: its reference, status and whether the window drew its pixels.
IMAGES = ENGINE + """
const all = [];
const walk = (blocks) => blocks.forEach((block) => { if (block.type === 'image') all.push(block); walk(block.children || []); });
walk(engine.children);
return all.map((block) => {
  const img = block.element && block.element.querySelector('img');
  return { ref: block.ref.slice(0, 18), status: block.status, drawn: !!img && img.complete && img.naturalWidth === 2 };
});
"""

# Writes an image the way an earlier version kept it: its bytes inside the document's `assets`
# map under an id, the block pointing at that id.
EARLIER_IMAGE = ENGINE + """
const [data, done] = arguments;
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
engine.doc.getMap('assets').set('earlier-1', { data: bytes, type: 'image/png', name: 'old.png' });
const find = (blocks) => { for (const block of blocks) { if (block.type === 'paragraph') return block;
  const inner = find(block.children || []); if (inner) return inner; } };
const paragraph = find(engine.children);
engine.insertPending('image', { ref: 'wyst-asset:earlier-1', alt: 'Old', status: 'ready', name: 'old.png' }, paragraph.parent?.id, paragraph.index + 1);
engine.commit().then(() => done(true), (e) => done(String(e)));
"""

ASSET_KEYS = ENGINE + "return engine.doc.getMap('assets').keys();"


def reopen(app: Session) -> None:
    app.wait_loaded()
    open_chosen_row(app)


class MediaTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.addCleanup(self.profile.cleanup)

    def wait_images(self, app: Session, expected: list) -> None:
        try:
            app.wait_until(lambda: app.execute(IMAGES) == expected, timeout=15)
        except Exception:
            self.assertEqual(app.execute(IMAGES), expected)

    def test_a_pasted_png_is_drawn_again_after_a_restart(self):
        drawn = [{"ref": "wyst-asset:sha256-", "status": "ready", "drawn": True}]
        with Session(profile=self.profile) as app:
            open_new_book(app, "Pictures")
            app.execute(CARET_IN_TEXT)
            self.assertEqual(app.execute(PASTE_PNG, base64.b64encode(PNG).decode()), [True, ["Files"]])
            self.wait_images(app, drawn)
            self.assertEqual(close_when_saved(app), 0)
        with Session(profile=self.profile) as app:
            reopen(app)
            self.wait_images(app, drawn)

    def test_an_image_kept_inside_the_document_the_earlier_way_survives_two_saves(self):
        with Session(profile=self.profile) as app:
            open_new_book(app, "Earlier")
            self.assertTrue(app.execute_async(EARLIER_IMAGE, base64.b64encode(PNG).decode()))
            self.wait_images(app, [{"ref": "wyst-asset:earlier", "status": "ready", "drawn": True}])
            self.assertEqual(close_when_saved(app), 0)
        moved = [{"ref": "wyst-asset:sha256-", "status": "ready", "drawn": True}]
        with Session(profile=self.profile) as app:
            # Opened: the bytes move under their hash, still inside the document.
            reopen(app)
            self.wait_images(app, moved)
            keys = app.execute(ASSET_KEYS)
            self.assertEqual(len(keys), 1)
            self.assertTrue(keys[0].startswith("sha256-"), keys)
            self.assertEqual(close_when_saved(app), 0)
        with Session(profile=self.profile) as app:
            reopen(app)
            self.wait_images(app, moved)
            self.assertEqual(app.execute(ASSET_KEYS), keys)


if __name__ == "__main__":
    unittest.main()
