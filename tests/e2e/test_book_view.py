"""The book view in the real window (WebKitGTK): a window closed right after the last key keeps
the caret and the library's figures, misspelt words are underlined by the web view's spell
checker as they are typed (in the book's language and the interface's) and its suggestion replaces
one, and a French start marks the page and the manuscript as French."""

import json
import time
import unittest

from tansel_e2e import ARTIFACTS, CONTROL, ENTER, Profile, Session, click_close, png_pixels

MOUNTED = "window.__tanselMounted === true"
EDITOR_FOCUSED = "!!document.activeElement?.closest('.manuscript .wyst-editor')"
FRENCH = {"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr"}


def press(app: Session, key: str) -> None:
    app.actions([{"type": "key", "id": "keyboard",
                  "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}])


def open_new_book(app: Session, title: str) -> None:
    """From an empty library: creates the book in the new-book zone and opens it."""
    app.wait_for(MOUNTED, timeout=20)
    app.wait_for("document.activeElement?.classList.contains('title-field')")
    app.type_text(app.find(".title-field"), title)
    press(app, ENTER)
    app.wait_for("!!document.querySelector('.row.on')")
    press(app, ENTER)
    app.wait_for(EDITOR_FOCUSED, timeout=20)


def type_keys(app: Session, text: str) -> None:
    """Real key presses into whatever has the focus."""
    keys = []
    for char in text:
        keys += [{"type": "keyDown", "value": char}, {"type": "keyUp", "value": char}]
    app.actions([{"type": "key", "id": "keyboard", "actions": keys}])


def caret_offset(app: Session) -> int:
    """The caret's offset in the text of the paragraph that holds it."""
    return app.execute("""
        const selection = document.getSelection();
        const block = selection.anchorNode?.parentElement?.closest('[data-block-type]');
        if (!block) return -1;
        const range = document.createRange();
        range.setStart(block, 0);
        range.setEnd(selection.anchorNode, selection.anchorOffset);
        return range.toString().length;""")


class QuickCloseTest(unittest.TestCase):
    def test_a_window_closed_right_after_the_last_key_keeps_the_caret_and_the_library_figures(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        first, second = "The crossing took all night.", " We slept on deck."
        with Session(profile=profile) as app:
            open_new_book(app, "Night Ferry")
            type_keys(app, first)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)
            type_keys(app, second)
            # Closed long before the pause that would save the book.
            self.assertEqual(app.execute("return document.querySelector('.save-status').dataset.status"),
                             "pending")
            click_close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0)
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            [entry] = app.invoke("library_list")
            self.assertEqual([entry["manifest"]["lastSentence"], entry["manifest"]["words"]],
                             ["We slept on deck.", 9])
            app.wait_for("document.querySelector('.row.on .sentence')?.textContent === 'We slept on deck.'")
            press(app, ENTER)
            app.wait_for(EDITOR_FOCUSED, timeout=20)
            app.wait_for("document.querySelector('.manuscript [data-block-type=paragraph]')"
                         f"?.textContent === {json.dumps(first + second)}")
            self.assertEqual(caret_offset(app), len(first + second))


# The box of a word in an element of the manuscript (in the first text node that holds it), in
# window pixels.
WORD_BOX = """
    const [selector, word] = arguments;
    const element = document.querySelector(selector);
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      const start = text.data.indexOf(word);
      if (start < 0) continue;
      const range = document.createRange();
      range.setStart(text, start);
      range.setEnd(text, start + word.length);
      const r = range.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    }
    return null;"""

# Inserts an empty block of the open book at a top-level index (the end without one), puts the
# caret in it once it is drawn and answers its id.
NEW_BLOCK_CARET = """
    const [type, props, index, done] = arguments;
    const engine = window.__tanselTest.app.library.open.engine;
    const block = engine.insertPending(type, props, undefined, index ?? undefined);
    engine.transact(() => undefined).then(() => requestAnimationFrame(() => {
      engine.selection.setCursor(block, 0);
      done(block.id);
    }));"""

PARAGRAPH = ".manuscript [data-block-type=paragraph]"


def red_under(png: bytes, box: list) -> int:
    """The red pixels of the spell checker's wavy line along the bottom of a box."""
    width, height, rows = png_pixels(png)
    left, _, right, bottom = (int(v) for v in box)
    count = 0
    for y in range(max(0, bottom - 6), min(height, bottom + 6)):
        for x in range(max(0, left), min(width, right)):
            r, g, b = rows[y][3 * x:3 * x + 3]
            count += r > 200 and r - g > 50 and r - b > 50
    return count


class SpellingTest(unittest.TestCase):
    """The web view's checker underlines words as they are typed (its marks have no DOM form:
    they are read from the window's pixels), in the book's language and the interface's."""

    def typed_and_checked(self, app: Session, selector: str, text: str, wrong: list, right: list):
        """Types the text; within a second of its last key the wrong words are underlined, and
        the right ones are not."""
        type_keys(app, text)
        typed = time.monotonic()
        shots = []
        while time.monotonic() - typed < 1.0:
            shots.append(app.screenshot())
        boxes = {word: app.execute(WORD_BOX, selector, word) for word in wrong + right}
        marked = [shot for shot in shots if all(red_under(shot, boxes[word]) > 10 for word in wrong)]
        self.assertTrue(marked, f"{wrong} not underlined within a second of typing {text!r}")
        self.assertEqual([red_under(shots[-1], boxes[word]) for word in right], [0] * len(right), right)
        return boxes

    def test_words_are_checked_as_typed_and_a_suggestion_replaces_one_in_a_single_undo_step(self):
        with Session() as app:
            app.set_window_rect(x=0, y=0, width=1280, height=800)
            open_new_book(app, "Spelling")
            # An English book with an English interface: a French word is misspelt too.
            boxes = self.typed_and_checked(app, PARAGRAPH, "Teh quick brwon fox maison ",
                                           ["Teh", "brwon", "maison"], ["quick", "fox"])
            (ARTIFACTS / "e2e-spelling.png").write_bytes(app.screenshot())

            # The first suggestion of the checker's menu replaces the word; Mod+Z gives it back.
            left, top, right, bottom = boxes["brwon"]
            x, y = int((left + right) / 2), int((top + bottom) / 2)
            pointer = app.pointer()
            try:
                pointer.move(x, y)
                pointer.press(3)
                pointer.release(3)
                time.sleep(0.5)
                menu = app.invoke_raw("capture_window")
                if menu.ok:
                    (ARTIFACTS / "e2e-spelling-menu.png").write_bytes(menu.raw)
                pointer.move(x + 30, y + 14)
                pointer.press()
                pointer.release()
            finally:
                pointer.close()
            paragraph = f"document.querySelector({json.dumps(PARAGRAPH)}).textContent"
            app.wait_for(f"{paragraph} === 'Teh quick brown fox maison '")
            app.key_chord(CONTROL, "z")
            app.wait_for(f"{paragraph} === 'Teh quick brwon fox maison '")

            # A place title is checked as it is typed.
            chapter = app.execute_async(NEW_BLOCK_CARET, "region", {"regionType": "chapter", "text": ""}, 0)
            self.typed_and_checked(app, f".manuscript .wyst-region-title[data-block-id='{chapter}']",
                                   "Teh quick brwon fox ", ["Teh", "brwon"], ["quick", "fox"])

            # A French book: its language joins the interface's.
            app.execute("""
                const open = window.__tanselTest.app.library.open;
                open.typography.change({ paragraphs: 'french' }, open.engine.doc);""")
            french = app.execute_async(NEW_BLOCK_CARET, "paragraph", {"text": ""}, None)
            self.typed_and_checked(app, f".manuscript [data-block-id='{french}']", "Une maisn, une maison ",
                                   ["maisn"], ["Une", "une", "maison"])

# Replaces the open book's text with a part holding a chapter (paragraphs, then two scenes).
STRUCTURE = """
    const [part, chapter, paragraphs, scenes] = arguments;
    const engine = window.__tanselTest.app.library.open.engine;
    for (const block of [...engine.children]) engine.delete(block);
    const partBlock = engine.insertPending('region', { regionType: 'part', text: part });
    const chapterBlock = engine.insertPending('region', { regionType: 'chapter', text: chapter }, partBlock.id);
    for (const text of paragraphs) engine.insertPending('paragraph', { text }, chapterBlock.id);
    for (const [title, text] of scenes) {
      const scene = engine.insertPending('region', { regionType: 'scene', text: title }, chapterBlock.id);
      engine.insertPending('paragraph', { text }, scene.id);
    }
    return engine.transact(() => undefined);"""

BOOKS = {
    "en": ({}, "The Salt Road", "The Coast", "The Salt Carriers", [
        "The road ran white under the moon, and nobody walked it but the salt carriers.",
        "They came down from the hills at dusk, each with a sack on his back and a lamp he never lit.",
    ], [["", "Mara waited on the far bank with the ledger open on her knees."],
        ["The Ford at Dawn", "When the light came, the river was only a river again."]]),
    "fr": (FRENCH, "La Route du sel", "La Côte", "Les Porteurs de sel", [
        "La route filait blanche sous la lune, et seuls les porteurs de sel la suivaient.",
        "Ils descendaient des collines à la tombée du jour, chacun avec un sac sur le dos.",
    ], [["", "Mara attendait sur l’autre rive, le registre ouvert sur les genoux."],
        ["Le Gué à l’aube", "Quand vint le jour, la rivière n’était plus qu’une rivière."]]),
}


class LanguageTest(unittest.TestCase):
    def test_the_page_and_the_manuscript_speak_the_interface_language(self):
        for lang, (env, title, part, chapter, paragraphs, scenes) in BOOKS.items():
            with self.subTest(lang), Session(extra_env=env) as app:
                app.set_window_rect(x=0, y=0, width=1280, height=800)
                open_new_book(app, title)
                self.assertEqual(app.execute("return document.documentElement.lang"), lang)
                self.assertEqual(app.execute("return document.querySelector('.manuscript').lang"), lang)
                app.execute(STRUCTURE, part, chapter, paragraphs, scenes)
                app.wait_for("document.querySelectorAll('.manuscript .wyst-region').length === 4")
                app.wait_for("document.fonts.status === 'loaded'")
                (ARTIFACTS / f"e2e-book-{lang}.png").write_bytes(app.screenshot())
                app.execute("document.querySelector('.sheet').scrollTop = 420")
                app.wait_for("document.querySelector('.sheet').scrollTop === 420")
                app.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
                (ARTIFACTS / f"e2e-book-{lang}-scenes.png").write_bytes(app.screenshot())


if __name__ == "__main__":
    unittest.main()
