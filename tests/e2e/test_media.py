"""Media in a book, in the real window (WebKitGTK): images put on the system clipboard by another
program and pasted into a book are drawn again after a restart, and a book that kept an image
inside its document in the earlier form opens, saves and reopens with the image still drawn."""

import base64
import hashlib
import struct
import subprocess
import time
import unittest

from tansel_e2e import (CONTROL, Profile, Session, close_when_saved, open_chosen_row, open_new_book,
                        type_keys)

PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==")


def bmp_2x2() -> bytes:
    """A 2×2 24-bit bitmap: an image format that is not PNG, as some programs copy."""
    rows = b"\x00\x00\xff\x00\xff\x00\x00\x00" * 2  # two pixels of 3 bytes, padded to 4
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows

ENGINE = "const engine = window.__tanselTest.app.library.open.engine;"

# The caret at the end of the first paragraph of the book.
CARET_IN_TEXT = ENGINE + """
const find = (blocks) => { for (const block of blocks) { if (block.type === 'paragraph') return block;
  const inner = find(block.children || []); if (inner) return inner; } };
const paragraph = find(engine.children);
const point = paragraph.getDOMPoint(paragraph.textBehavior.text.length);
engine.selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
"""

PASTE_SPOT = "document.querySelector('.manuscript [data-wyst-root]').focus();"

# Every image of the book: its reference, status and whether the window drew its pixels.
IMAGES = ENGINE + """
const all = [];
const walk = (blocks) => blocks.forEach((block) => { if (block.type === 'image') all.push(block); walk(block.children || []); });
walk(engine.children);
return all.map((block) => {
  const img = block.element && block.element.querySelector('img');
  return { ref: block.ref, status: block.status, drawn: !!img && img.complete && img.naturalWidth === 2 };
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
engine.transact(() => undefined).then(() => done(true), (e) => done(String(e)));
"""

ASSET_KEYS = ENGINE + "return engine.doc.getMap('assets').keys();"


def offer_on_clipboard(app: Session, data: bytes, mime: str) -> subprocess.Popen:
    """Another program that owns the window's clipboard and offers `data` as `mime`."""
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", mime, "-i", "-quiet"],
                             stdin=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             env={"DISPLAY": app.display.name})
    owner.stdin.write(data)
    owner.stdin.close()
    # The clipboard is the new owner's once it offers the type (an earlier owner may still answer).
    deadline = time.monotonic() + 10
    while mime not in subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                                     capture_output=True, text=True, env={"DISPLAY": app.display.name}).stdout.split():
        if time.monotonic() > deadline:
            raise AssertionError(f"the clipboard never offered {mime}")
        time.sleep(0.1)
    return owner


def reopen(app: Session) -> None:
    app.wait_loaded()
    open_chosen_row(app)


class MediaTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.addCleanup(self.profile.cleanup)

    def wait_images(self, app: Session, expected: list) -> None:
        """Waits until the book's images are the expected ones, an expected reference being a
        prefix of the image's."""
        def matches(images):
            return len(images) == len(expected) and all(
                image["ref"].startswith(want["ref"]) and dict(image, ref=want["ref"]) == want
                for image, want in zip(images, expected))
        try:
            app.wait_until(lambda: matches(app.execute(IMAGES)), timeout=15)
        except Exception:
            self.assertEqual(app.execute(IMAGES), expected)

    def test_images_pasted_from_the_system_clipboard_are_drawn_again_after_a_restart(self):
        # The PNG is kept byte for byte; a bitmap is kept as the PNG the window makes of it.
        png_ref = "wyst-asset:sha256-" + hashlib.sha256(PNG).hexdigest()
        drawn = [{"ref": "wyst-asset:sha256-", "status": "ready", "drawn": True},
                 {"ref": png_ref, "status": "ready", "drawn": True}]
        with Session(profile=self.profile) as app:
            open_new_book(app, "Pictures")
            app.execute(CARET_IN_TEXT + PASTE_SPOT)
            type_keys(app, "Harbour")
            app.wait_for("document.querySelector('.manuscript').textContent.includes('Harbour')")
            for data, mime in [(PNG, "image/png"), (bmp_2x2(), "image/bmp")]:
                owner = offer_on_clipboard(app, data, mime)
                self.addCleanup(owner.kill)
                app.execute(CARET_IN_TEXT + PASTE_SPOT)
                app.key_chord(CONTROL, "v")
                if mime == "image/png":
                    self.wait_images(app, drawn[1:])
            self.wait_images(app, drawn)
            self.assertNotEqual(app.execute(IMAGES)[0]["ref"], png_ref)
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
