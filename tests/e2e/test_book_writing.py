"""Writing a structured book in the real window (WebKitGTK): typing in the titles of a part, a
chapter and a scene, deleting a selection across a scene's paragraphs, Ctrl+Home from inside
a place, and words with dead keys on a French keyboard layout."""

import json
import subprocess
import unittest

from tansel_e2e import BACKSPACE, CONTROL, UP, E2EError, Profile, Session, open_new_book

HOME = "\ue011"
TEXTS = "__tanselTest.openTexts()"
# A part holding a chapter holding a scene of two paragraphs, in place of the new book's paragraph.
BUILD_PLACES = """
const engine = __tanselTest.app.library.open.engine;
const previous = [...engine.children];
const part = engine.insertPending("region", { regionType: "part" });
const chapter = engine.insertPending("region", { regionType: "chapter" }, part.id);
const scene = engine.insertPending("region", { regionType: "scene" }, chapter.id);
engine.insertPending("paragraph", { text: "Alpha words" }, scene.id);
engine.insertPending("paragraph", { text: "Beta words" }, scene.id);
for (const block of previous) block.destroy();
await engine.transact(() => undefined);
"""


# The DOM point at an offset of the text of the index-th element matching a selector.
POINT = """
const point = (selector, index, offset) => {
  const element = document.querySelectorAll(selector)[index];
  const node = document.createTreeWalker(element, NodeFilter.SHOW_TEXT).nextNode() ?? element;
  return [node, Math.min(offset, node.length ?? 0)];
};
"""


def select_script(anchor: tuple, focus: tuple) -> str:
    """Selects from one (selector, index, offset) to another, as a drag of the pointer would."""
    return f"{POINT} document.getSelection().setBaseAndExtent(...point{anchor!r}, ...point{focus!r});"


class BookWritingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = Profile()
        cls.app = Session(profile=cls.profile)
        open_new_book(cls.app, "Structure")

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.profile.cleanup()

    def setUp(self):
        app = self.app
        app.execute_async(f"const done = arguments[0]; (async () => {{ {BUILD_PLACES} }})().then(done);")
        app.wait_for("document.querySelectorAll('.manuscript .wyst-region-title').length === 3")
        app.click(app.find(".manuscript .wyst-editor"))

    def place_caret(self, selector: str, index: int, offset: int) -> None:
        self.app.execute(select_script((selector, index, offset), (selector, index, offset)))

    def texts(self) -> list:
        return self.app.execute(f"return {TEXTS}")

    def wait_texts(self, expected: list) -> None:
        wanted = json.dumps(json.dumps(expected, separators=(",", ":")))
        try:
            self.app.wait_for(f"JSON.stringify({TEXTS}) === {wanted}")
        except E2EError:
            self.assertEqual(self.texts(), expected)

    def test_titles_of_a_part_a_chapter_and_a_scene_take_typing(self):
        app = self.app
        for index, title in enumerate(("The Sea", "Arrival", "Dawn")):
            self.place_caret(".manuscript .wyst-region-title", index, 0)
            app.type_text(app.find(".manuscript .wyst-editor"), title)
        self.wait_texts(["The Sea", "Arrival", "Dawn", "Alpha words", "Beta words"])

    def test_a_selection_across_a_scenes_paragraphs_is_deleted(self):
        app = self.app
        paragraph = ".manuscript [data-block-type=paragraph]"
        app.execute(select_script((paragraph, 0, 6), (paragraph, 1, 5)))
        app.key_chord(BACKSPACE)
        self.wait_texts(["", "", "", "Alpha words"])

    def test_ctrl_home_from_a_scene_reaches_the_first_title(self):
        app = self.app
        self.place_caret(".manuscript [data-block-type=paragraph]", 1, 4)
        app.key_chord(CONTROL, HOME)
        app.type_text(app.find(".manuscript .wyst-editor"), "Up")
        self.wait_texts(["Up", "", "", "Alpha words", "Beta words"])

    def test_dead_keys_on_a_french_layout(self):
        app = self.app
        self.place_caret(".manuscript [data-block-type=paragraph]", 1, 10)
        display = {"DISPLAY": app.display.name}
        subprocess.run(["setxkbmap", "fr"], env=display, check=True)
        self.addCleanup(subprocess.run, ["setxkbmap", "us"], env=display, check=True)
        # AZERTY: the space bar, then "être" and "forêt" with the circumflex dead key.
        keys = ["space", "dead_circumflex", "e", "t", "r", "e", "space", "f", "o", "r", "dead_circumflex", "e", "t",
                "space", "n", "o", "dead_diaeresis", "e", "l"]
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], env=display, check=True)
        self.wait_texts(["", "", "", "Alpha words", "Beta words être forêt noël"])


    def test_arrow_up_keeps_the_caret_line_below_the_faded_top_band(self):
        app = self.app
        app.execute_async("""const done = arguments[0]; (async () => {
            const engine = __tanselTest.app.library.open.engine;
            const scene = engine.children[0].children[0].children[0];
            for (let i = 0; i < 60; i++) engine.insertPending("paragraph", { text: `Line ${i}` }, scene.id);
            await engine.transact(() => undefined);
        })().then(done);""")
        app.wait_for("document.querySelectorAll('.manuscript [data-block-type=paragraph]').length === 62")
        # The caret's line right at the edge of the sheet's faded band.
        app.execute(select_script((".manuscript [data-block-type=paragraph]", 40, 0),
                                  (".manuscript [data-block-type=paragraph]", 40, 0)) + """
            const sheet = document.querySelector('.sheet');
            const line = document.querySelectorAll('.manuscript [data-block-type=paragraph]')[40];
            sheet.scrollTop += line.getBoundingClientRect().top - sheet.getBoundingClientRect().top - 90;
        """)
        app.key_chord(UP)
        app.wait_for("""(() => {
            const sheet = document.querySelector('.sheet').getBoundingClientRect();
            const line = document.querySelectorAll('.manuscript [data-block-type=paragraph]')[39].getBoundingClientRect();
            return document.getSelection().focusNode.parentElement.closest('[data-block-id]')
                === document.querySelectorAll('.manuscript [data-block-type=paragraph]')[39]
                && line.top - sheet.top >= 84;
        })()""", timeout=5)


if __name__ == "__main__":
    unittest.main()
