"""Dialogue in the book editor of the real window (WebKitGTK): lines of dialogue typed in French
with an em dash or two hyphens, drawn with the book's dash and indented like paragraphs, and
still dialogue lines after the program is closed and started again."""

import unittest

from tansel_e2e import BACKSPACE, CONTROL, Profile, Session, click_close, open_chosen_row, open_new_book, type_keys, wait_value

HOME = "\ue011"
# What an empty line draws: the line break that gives it its height.
EMPTY = "\n"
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
        wait_value(app, f"return {LINES};", lines)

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

    def test_a_dash_typed_on_the_line_that_enter_opened_is_the_lines_own(self):
        with Session(extra_env=FRENCH) as app:
            open_new_book(app, "Tirets")
            app.click(app.find(".manuscript .wyst-editor"))
            # A French writer types the dash by habit on the line that Enter opened: it is the
            # line's own, drawn once ("— Douze", never "— — Douze"), whether typed as an em
            # dash, an en dash or two hyphens.
            type_keys(app, "\u2014 Onze.\n\u2014 Douze.\n\u2013 Treize.\n-- Quatorze.")
            lines = [["dialogue", "Onze."], ["dialogue", "Douze."], ["dialogue", "Treize."], ["dialogue", "Quatorze."]]
            self.wait_lines(app, lines)
            self.assertEqual([drawn[0] for drawn in app.execute(DRAWN)], ["\u2014 "] * 4)
            # One undo gives back the dash and space as typed; Backspace at the line's start
            # then makes it a paragraph.
            type_keys(app, "\n\u2014 ")
            self.wait_lines(app, lines + [["dialogue", EMPTY]])
            app.key_chord(CONTROL, "z")
            self.wait_lines(app, lines + [["dialogue", "\u2014 "]])
            app.key_chord(HOME)
            app.key_chord(BACKSPACE)
            self.wait_lines(app, lines + [["paragraph", "\u2014 "]])

if __name__ == "__main__":
    unittest.main()
