"""The export view in the real window: Mod+E opens it over the book, the PDF preview draws its
first page after one layout, an EPUB export writes a file that epubcheck accepts, the clean copy
is a book file of its own, and Escape gives the text its caret back."""

import json
import subprocess
import unittest
import zipfile

from tansel_e2e import CONTROL, ESCAPE, Profile, Session, open_new_book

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


def press_escape(app: Session) -> None:
    app.actions([{"type": "key", "id": "keyboard",
                  "actions": [{"type": "keyDown", "value": ESCAPE}, {"type": "keyUp", "value": ESCAPE}]}])


if __name__ == "__main__":
    unittest.main()
