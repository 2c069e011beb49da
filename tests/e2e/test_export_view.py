"""The export view in the real window: Mod+E opens it over the book, the PDF preview draws its
first page after one layout, an EPUB export writes a file that epubcheck accepts, the clean copy
is a book file of its own, and Escape gives the text its caret back. A book with lists, a divider
and French punctuation typed with ordinary spaces exports every list item after its marker, the
view names the divider it leaves out, and no file lets a sign stand alone at a line's edge."""

import json
import re
import subprocess
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import CONTROL, ENTER, ESCAPE, Profile, Session, open_new_book

EDITOR_FOCUSED = "!!document.activeElement?.closest('.manuscript .wyst-editor')"
EPUBCHECK = ["java", "-jar", "/usr/share/java/epubcheck.jar", "--failonwarnings", "--locale", "en"]

# Counts the commands the page sends, by name, from now on.
COUNT_CALLS = """
    window.__calls = {};
    const send = window.fetch.bind(window);
    window.fetch = (url, init) => {
      const name = String(url).split('/ipc/')[1];
      if (name) window.__calls[name] = (window.__calls[name] || 0) + 1;
      return send(url, init);
    };"""


def type_keys(app: Session, text: str) -> None:
    keys = []
    for char in text:
        keys += [{"type": "keyDown", "value": char}, {"type": "keyUp", "value": char}]
    app.actions([{"type": "key", "id": "keyboard", "actions": keys}])


def calls(app: Session, name: str) -> int:
    return app.execute(f"return window.__calls[{json.dumps(name)}] || 0")


def export_and_wait(app: Session, file_name: str) -> None:
    app.click(app.find(".export-toolbar .export-button"))
    app.wait_for(f"document.querySelector('.export-toolbar .done')?.textContent.trim() === {json.dumps(file_name)}",
                 timeout=60)


class ExportViewTest(unittest.TestCase):
    def test_mod_e_previews_exports_an_epub_and_a_clean_copy_and_escape_goes_back(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        exports = profile.library / "Exports"
        with Session(profile=profile) as app:
            open_new_book(app, "Salt Road")
            type_keys(app, "The tide turned before dawn.")
            app.execute(COUNT_CALLS)
            # The export button stands in the right corner, inside the window's own buttons, "Aa" beside it.
            edges = app.execute("""
                const inset = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--window-right'));
                return ['.export-corner', '.type-button'].map(
                  (css) => innerWidth - inset - document.querySelector(css).getBoundingClientRect().right);""")
            self.assertEqual(edges, [10, 46])

            app.key_chord(CONTROL, "e")
            app.wait_for("document.activeElement?.classList.contains('export-view')")
            self.assertTrue(app.execute("return document.querySelector('.book-stage').inert"))
            # The first page is drawn from the one layout asked at the opening.
            app.wait_for("!!document.querySelector('.page-tile[data-page=\"0\"] img')", timeout=60)
            self.assertEqual(calls(app, "export_preview"), 1)
            self.assertGreaterEqual(calls(app, "export_page_svg"), 1)
            self.assertTrue(app.execute(
                "return document.querySelector('.page-tile img').src.startsWith('data:image/svg+xml')"))
            self.assertEqual(app.execute("return document.querySelectorAll('.page-tile svg').length"), 0)

            # Mod+E inside the view does nothing.
            app.key_chord(CONTROL, "e")
            self.assertEqual(app.execute("return document.querySelectorAll('.export-view').length"), 1)

            app.click(app.find('[data-format="epub"]'))
            self.assertTrue(app.execute("return document.querySelector('[data-style=\"manuscript\"]').disabled"))
            app.wait_for("document.querySelector('.reader')?.textContent.includes('The tide turned before dawn.')")
            export_and_wait(app, "Salt Road.epub")
            epub = exports / "Salt Road.epub"
            checked = subprocess.run(EPUBCHECK + [str(epub)], capture_output=True, text=True, timeout=120)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

            app.click(app.find('[data-format="net"]'))
            app.wait_for("document.querySelector('.net-card .file-name')?.textContent === 'Salt Road (clean).tansel'")
            export_and_wait(app, "Salt Road (clean).tansel")
            app.click(app.find('[data-format="pdf"]'))  # a change takes the done mark away
            app.click(app.find('[data-format="net"]'))
            export_and_wait(app, "Salt Road (clean) 2.tansel")

            [book] = app.invoke("library_list")
            ids = set()
            for name in ("Salt Road (clean).tansel", "Salt Road (clean) 2.tansel"):
                with zipfile.ZipFile(exports / name) as copy:
                    self.assertEqual(copy.namelist(), ["mimetype", "manifest.json", "book.loro"])
                    manifest = json.loads(copy.read("manifest.json"))
                self.assertEqual(manifest["title"], "Salt Road (clean)")
                self.assertEqual(manifest["createdAt"], manifest["updatedAt"])
                for kept_out in ("caret", "sessions", "writingDays"):
                    self.assertNotIn(kept_out, manifest)
                ids.add(manifest["id"])
            self.assertEqual(len(ids), 2)
            self.assertNotIn(book["id"], ids)
            # The copies stay out of the library.
            self.assertEqual(len(app.invoke("library_list")), 1)

            press_escape(app)
            app.wait_for("!document.querySelector('.export-view')")
            app.wait_for(EDITOR_FOCUSED)
            type_keys(app, "!")
            app.wait_for("document.querySelector('.manuscript [data-block-type=paragraph]')"
                         "?.textContent === 'The tide turned before dawn.!'")


# Wrapped at every ordinary space, as a word processor or a reader may wrap the text: no line may
# start with a closing sign or end with an opening guillemet.
LONE_SIGN = re.compile(r"(^|[ \u00a0\n])[;:!?\u00bb]|\u00ab([ \u00a0\n]|$)")


def docx_text(path: Path) -> str:
    with zipfile.ZipFile(path) as docx:
        return re.sub(r"<[^>]+>", "", docx.read("word/document.xml").decode("utf-8"))


class ExportListsTest(unittest.TestCase):
    def test_lists_go_out_item_by_item_and_french_signs_keep_their_narrow_spaces(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        exports = profile.library / "Exports"
        with Session(profile=profile) as app:
            open_new_book(app, "Le Quai")
            app.click(app.find(".manuscript .wyst-editor"))
            type_keys(app, "Il dit : « viens » !")
            app.key_chord(ENTER)
            for line in ("- sel", "cordes", ""):
                type_keys(app, line)
                app.key_chord(ENTER)
            for line in ("3. partir", "rester", ""):
                type_keys(app, line)
                app.key_chord(ENTER)
            type_keys(app, "[x] lanterne")
            app.key_chord(ENTER)
            app.key_chord(ENTER)
            type_keys(app, "--- ")
            app.wait_for("document.querySelectorAll('.manuscript .wyst-list').length === 3"
                         " && !!document.querySelector('.manuscript [data-block-type=divider]')")

            app.key_chord(CONTROL, "e")
            app.wait_for("document.activeElement?.classList.contains('export-view')")
            app.wait_for("document.querySelector('.export-panel .left-out')?.textContent"
                         " === 'Left out of this file: 1 divider.'")
            # The panel's choices are set in its own small type, the book's title-page rule aside.
            self.assertEqual(app.execute("""return ['.left-out', '.title-page-choice'].map(
                (css) => getComputedStyle(document.querySelector(`.export-panel ${css}`)).fontSize)"""),
                ["13px", "13px"])
            # The view counts the words of the book, lists included.
            app.wait_for("document.querySelector('.export-toolbar')?.textContent.includes('8 words')", timeout=30)

            app.click(app.find('[data-format="md"]'))
            export_and_wait(app, "Le Quai.md")
            markdown = (exports / "Le Quai.md").read_text(encoding="utf-8")
            for line in ("• sel", "• cordes", "3\\. partir", "4\\. rester", "☑ lanterne",
                         "Il dit\u202f: «\u202fviens\u202f»\u202f!"):
                self.assertIn(f"\n{line}\n", markdown)
            self.assertIsNone(LONE_SIGN.search(markdown), markdown)

            app.click(app.find('[data-format="docx"]'))
            export_and_wait(app, "Le Quai.docx")
            document = docx_text(exports / "Le Quai.docx")
            for item in ("• sel", "• cordes", "3. partir", "4. rester", "☑ lanterne"):
                self.assertIn(item, document)
            self.assertIsNone(LONE_SIGN.search(document), document)

            app.click(app.find('[data-format="pdf"]'))
            export_and_wait(app, "Le Quai.pdf")
            pdf = subprocess.run(["pdftotext", "-layout", str(exports / "Le Quai.pdf"), "-"],
                                 capture_output=True, text=True, timeout=60, check=True).stdout
            for item in ("• sel", "• cordes", "3. partir", "4. rester", "lanterne"):
                self.assertIn(item, pdf)
            for line in pdf.splitlines():
                line = line.strip(" \u00a0\u202f\f")
                self.assertIsNone(re.match(r"[;:!?\u00bb]", line), line)
                self.assertFalse(line.endswith("\u00ab"), line)

            app.click(app.find('[data-format="epub"]'))
            export_and_wait(app, "Le Quai.epub")
            with zipfile.ZipFile(exports / "Le Quai.epub") as epub:
                pages = "".join(epub.read(name).decode("utf-8") for name in epub.namelist()
                                if name.endswith(".xhtml") and not name.endswith("nav.xhtml"))
            text = re.sub(r"<[^>]+>", "", pages)
            for item in ("• sel", "3. partir", "☑ lanterne"):
                self.assertIn(item, text)
            self.assertIsNone(LONE_SIGN.search(text), text)

            Path("/tmp/export-left-out.png").write_bytes(app.screenshot())


def press_escape(app: Session) -> None:
    app.actions([{"type": "key", "id": "keyboard",
                  "actions": [{"type": "keyDown", "value": ESCAPE}, {"type": "keyUp", "value": ESCAPE}]}])


if __name__ == "__main__":
    unittest.main()
