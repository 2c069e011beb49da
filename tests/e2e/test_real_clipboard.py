"""What other programs put on the clipboard, pasted with Ctrl+V into a book in the real window
(WebKitGTK): each source is a program of its own (desktop_source.py, or xclip itself) offering
exactly the targets such a program offers. A terminal's text (UTF8_STRING and STRING only) pastes
as text and never as an image; a word processor's list and note (Word's markup, LibreOffice's)
paste as the list and the note it wrote, not as the web view's rewriting; a browser's image
(its HTML naming a remote image, and the PNG) pastes as the image's bytes. The pasted manuscript
on the library reads the word processor's own HTML too."""

import base64
import hashlib
import json
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import ARTIFACTS, CONTROL, SessionTestCase, create_and_open_book, press

HERE = Path(__file__).resolve().parent
SOURCE = HERE / "desktop_source.py"
WORD_HTML = (HERE.parent.parent / "ui/tests/wyst2/clipboard/word-processor.html").read_text()
WORD_TEXT = "The first line[1].\n·\tApples\no\tGreen\n·\tPears\nAfter the list.\n\n[1] A footnote.\n"
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==")
LIBREOFFICE_HTML = """<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><meta http-equiv="content-type" content="text/html; charset=utf-8"/><title></title>
<meta name="generator" content="LibreOffice 7.4.7.2 (Linux)"/><style type="text/css">
@page { size: 21cm 29.7cm; margin: 2cm } p { line-height: 115%; margin-bottom: 0.25cm }
a.sdfootnoteanc { font-size: 57% }</style></head>
<body lang="en-GB" link="#000080" vlink="#800000" dir="ltr">
<p style="margin-bottom: 0cm">Before the list<a class="sdfootnoteanc" name="sdfootnote1anc" href="#sdfootnote1sym"><sup>1</sup></a>.</p>
<ul><li><p style="margin-bottom: 0cm">Apples</p></li><li><p style="margin-bottom: 0cm">Pears</p></li></ul>
<div id="sdfootnote1"><p class="sdfootnote"><a class="sdfootnotesym" name="sdfootnote1sym" href="#sdfootnote1anc">1</a>A note.</p></div>
</body></html>"""
PNG_KEY = "sha256-" + hashlib.sha256(PNG).hexdigest()
BROWSER_HTML = ('<meta charset="utf-8"><img src="https://pictures.example.com/boat.png" '
                'alt="A boat" width="2" height="2">')

ENGINE = "const engine = window.__tanselTest.app.library.open.engine;"

# A chapter with one empty scene paragraph, the caret in it and the editor focused.
EMPTY_BOOK = ENGINE + """
const done = arguments[0];
engine.importJSON({version: '1', blocks: [{type: 'region', props: {regionType: 'chapter', fields: {}},
  content: [{text: 'Pasted'}], children: [{type: 'region', props: {regionType: 'scene', fields: {}},
  content: [], children: [{type: 'paragraph', content: []}]}]}]}).then(() => {
  const find = (blocks) => { for (const block of blocks) { if (block.type === 'paragraph') return block;
    const inner = find(block.children || []); if (inner) return inner; } };
  const paragraph = find(engine.children);
  const point = paragraph.getDOMPoint(0);
  document.querySelector('.manuscript [data-wyst-root]').focus();
  engine.selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
  done(true);
}, (e) => done(String(e)));
"""

# The book's blocks below the places, in document order: [type, text] or [type, ref, status].
BLOCKS = ENGINE + """
const all = [];
const walk = (blocks) => blocks.forEach((block) => {
  if (block.type !== 'region') all.push(block.type === 'image' ? [block.type, block.ref, block.status]
    : [block.type, block.textBehavior ? block.textBehavior.text : null]);
  walk(block.children || []);
});
walk(engine.children);
return all;
"""

# The document's stored files that are not the image of the browser's case: none may be a text
# stored as an image.
ASSETS = ENGINE + """
const assets = engine.doc.getMap('assets').toJSON();
return Object.entries(assets).filter(([key]) => key !== arguments[0]).map(([key, value]) => [key,
  value && value.type]);
"""

# What the web view hands the page's paste event, kept for the test to show.
WATCH_EVENTS = """
window.__pasteSeen = [];
window.addEventListener('paste', (event) => {
  const data = event.clipboardData;
  window.__pasteSeen.push({types: [...data.types], html: data.getData('text/html'),
    text: data.getData('text/plain'), files: data.files.length});
}, true);
"""


class ClipboardOwner:
    """A program that owns the clipboard of the session's display with exactly `targets`."""

    def __init__(self, display: str, targets: dict):
        self.offer_file = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        json.dump({name: base64.b64encode(data).decode() for name, data in targets.items()}, self.offer_file)
        self.offer_file.close()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", str(SOURCE), "clipboard", self.offer_file.name], stdout=subprocess.PIPE,
            text=True, env={"DISPLAY": display, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the clipboard source did not start")

    def close(self) -> None:
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        Path(self.offer_file.name).unlink()


def xclip_text(display: str, text: str) -> subprocess.Popen:
    """xclip with its defaults, as a terminal user copies: it answers every target with the text."""
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                             stdin=subprocess.PIPE, stderr=subprocess.DEVNULL, env={"DISPLAY": display})
    owner.stdin.write(text.encode())
    owner.stdin.close()
    deadline = time.monotonic() + 10
    while subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                         env={"DISPLAY": display}).stdout != text.encode():
        if time.monotonic() > deadline:
            raise AssertionError("xclip never owned the clipboard")
        time.sleep(0.05)
    return owner


class RealClipboardTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        create_and_open_book(cls.app, "Harbour")
        cls.app.execute(WATCH_EVENTS)

    def paste_from(self, targets: dict) -> list:
        """Empties the book, lets a program own the clipboard with `targets`, presses Ctrl+V and
        answers the book's blocks once the paste has changed them."""
        self.assertTrue(self.app.execute_async(EMPTY_BOOK))
        owner = ClipboardOwner(self.app.display.name, targets)
        self.addCleanup(owner.close)
        return self.pasted()

    def pasted(self) -> list:
        before = self.app.execute(BLOCKS)
        self.app.key_chord(CONTROL, "v")
        self.app.wait_until(lambda: self.app.execute(BLOCKS) != before, timeout=10)
        # The paste's last step (a file staged, a fragment inserted) is in once nothing moves.
        blocks = self.app.execute(BLOCKS)
        while True:
            time.sleep(0.2)
            again = self.app.execute(BLOCKS)
            if again == blocks:
                return blocks
            blocks = again

    def seen(self) -> dict:
        return self.app.execute("return window.__pasteSeen.at(-1);")

    def test_a_terminal_text_pastes_as_text_and_never_as_an_image(self):
        line = "Sails at dawn, said the harbour master — not before."
        blocks = self.paste_from({"UTF8_STRING": line.encode(), "STRING": b"Sails at dawn"})
        self.assertEqual(blocks, [["paragraph", line]])
        self.assertEqual(self.seen()["types"], [], "the web view lists no type for such a text")
        self.assertEqual(self.app.execute(ASSETS, PNG_KEY), [])

    def test_xclip_which_answers_every_target_with_its_text_gives_no_image(self):
        self.assertTrue(self.app.execute_async(EMPTY_BOOK))
        owner = xclip_text(self.app.display.name, "Moored at the quay.")
        self.addCleanup(owner.wait)
        self.addCleanup(owner.kill)
        self.assertEqual(self.pasted(), [["paragraph", "Moored at the quay."]])
        self.assertEqual(self.app.execute(ASSETS, PNG_KEY), [])

    def test_a_word_processor_list_and_note_paste_as_it_wrote_them(self):
        cases = [
            ("Word", {"text/html": WORD_HTML.encode(), "text/plain": WORD_TEXT.encode()}, [
                ["paragraph", "The first line[1]."], ["list", None], ["list-item", "Apples"],
                ["list", None], ["list-item", "Green"], ["list-item", "Pears"],
                ["paragraph", "After the list."], ["divider", None], ["paragraph", "[1] A footnote."]]),
            ("LibreOffice", {"text/html": LIBREOFFICE_HTML.encode(),
                             "text/plain": b"Before the list1.\nApples\nPears\n1A note.\n"}, [
                ["paragraph", "Before the list1."], ["list", None], ["list-item", "Apples"],
                ["list-item", "Pears"], ["paragraph", "1A note."]]),
        ]
        for name, targets, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.paste_from(targets), expected)
                self.assertEqual(self.app.execute(ASSETS, PNG_KEY), [])
                if name == "Word":
                    (ARTIFACTS / "pasted-word-list.png").write_bytes(self.app.screenshot())

    def test_a_browser_image_pastes_as_its_bytes_not_its_remote_address(self):
        blocks = self.paste_from({"text/html": BROWSER_HTML.encode(), "image/png": PNG})
        ref = "wyst-asset:" + PNG_KEY
        self.assertEqual(blocks, [["image", ref, "ready"]])
        self.app.wait_for("[...document.querySelectorAll('.manuscript img')].some((img) => "
                          "img.complete && img.naturalWidth === 2)")

    def test_the_book_file_holds_what_was_pasted(self):
        self.paste_from({"UTF8_STRING": b"Kept in the file.", "STRING": b"Kept in the file."})
        self.app.execute_async("const done = arguments[0]; window.__tanselTest.app.library.flush()"
                               ".then(() => done(true), (e) => done(String(e)));")
        [book] = self.app.profile.library.glob("*.tansel")
        with zipfile.ZipFile(book) as archive:
            snapshot = list(archive.read("book.loro"))
        texts = self.app.execute("return window.__tanselTest.textsOf(new Uint8Array(arguments[0]));",
                                 snapshot)
        self.assertIn("Kept in the file.", texts)


class LibraryPasteTest(SessionTestCase):
    def test_a_word_processor_paste_on_the_library_reads_its_own_html(self):
        app = self.app
        app.wait_for("window.__tanselMounted === true", timeout=20)
        owner = ClipboardOwner(app.display.name, {"text/html": WORD_HTML.encode(),
                                                  "text/plain": WORD_TEXT.encode()})
        self.addCleanup(owner.close)
        # Away from the new book's title field: a paste there is the field's own.
        app.execute("document.activeElement?.blur(); document.querySelector('.library-stage').focus();")
        app.key_chord(CONTROL, "v")
        app.wait_for("window.__tanselTest.app.imports.read?.source !== undefined", timeout=20)
        read = app.execute("const read = window.__tanselTest.app.imports.read;"
                           "return [read.source, read.paragraphs.map((p) => p.runs.map((r) => r.text).join(''))];")
        self.assertEqual(read[0], "word")
        self.assertNotIn("·", "".join(read[1]))
        self.assertIn("Apples", read[1])


if __name__ == "__main__":
    unittest.main()
