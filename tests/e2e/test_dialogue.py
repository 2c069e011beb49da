"""Dialogue in the book editor of the real window (WebKitGTK): lines of dialogue typed in French
with an em dash or two hyphens, drawn with the book's dash and indented like paragraphs, and
still dialogue lines after the program is closed and started again."""

import json
import unittest

from tansel_e2e import Profile, Session, click_close, open_chosen_row, open_new_book, type_keys

FRENCH = {"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr"}
# The manuscript's text blocks as [type, text], in order.
LINES = ("[...document.querySelectorAll('.manuscript [data-block-type]')]"
         ".filter((e) => e.matches('[data-block-type=paragraph], [data-block-type=dialogue]'))"
         ".map((e) => [e.dataset.blockType, e.textContent])")
# How each dialogue line is drawn: its dash, the dash's display, the line's indent and left space.
DRAWN = """
return [...document.querySelectorAll('.manuscript [data-block-type=dialogue]')].map((line) => {
  const dash = getComputedStyle(line, '::before');
  const style = getComputedStyle(line);
  // The dash's content as the text it shows, however the engine writes the CSS strings.
  const shown = (dash.content.match(/"(?:[^"\\\\]|\\\\.)*"/g) ?? []).map((part) => JSON.parse(part)).join('');
  return [shown, dash.display, style.textIndent, style.paddingLeft, parseFloat(style.fontSize)];
});"""
EXPECTED = [
    ["paragraph", "Il pleuvait depuis l\u2019aube."],
    ["dialogue", "Entrez, dit-elle."],
    ["dialogue", "Merci."],
    ["paragraph", "Il entra."],
    ["dialogue", "Vous \u00eates en retard."],
]




class DialogueTest(unittest.TestCase):
    def wait_lines(self, app: Session, lines: list) -> None:
        compact = json.dumps(lines, separators=(",", ":"), ensure_ascii=False)
        app.wait_for(f"JSON.stringify({LINES}) === {json.dumps(compact)}", timeout=10)

    def assert_drawn(self, app: Session) -> None:
        drawn = app.execute(DRAWN)
        self.assertEqual(len(drawn), 3)
        for content, display, indent, space, size in drawn:
            # The em dash and a space, set inline, not hanging; indented by 1.6em of the text.
            self.assertEqual((content, display, space), ("\u2014 ", "inline", "0px"))
            self.assertAlmostEqual(float(indent.removesuffix("px")), 1.6 * size, places=1)

    def test_dialogue_typed_in_french_is_kept_and_drawn_across_a_restart(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile, extra_env=FRENCH) as app:
            open_new_book(app, "Dialogues")
            app.click(app.find(".manuscript .wyst-editor"))
            # An em dash and a space open a line; Enter at its end opens the next; Enter on an
            # empty line goes back to prose; two hyphens and a space open a line too.
            type_keys(app, "Il pleuvait depuis l\u2019aube.\n\u2014 Entrez, dit-elle.\nMerci.\n\nIl entra.\n-- Vous \u00eates en retard.")
            self.wait_lines(app, EXPECTED)
            self.assert_drawn(app)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)
            click_close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0)
        with Session(profile=profile, extra_env=FRENCH) as app:
            app.wait_loaded()
            open_chosen_row(app)
            self.wait_lines(app, EXPECTED)
            self.assert_drawn(app)


if __name__ == "__main__":
    unittest.main()
