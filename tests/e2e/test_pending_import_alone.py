"""The library whose only row is a pending import, in the real window: abandoning it with Backspace
leaves the focus on the list, so that Ctrl+Z brings the import back; and the review's question
about a line to check reads as a sentence."""

import unittest

from tansel_e2e import BACKSPACE, CONTROL, ENTER, MOUNTED, Profile, Session, press
from test_pending_imports import CARD, IMPORTS, LIBRARY, PENDING_ROW, PROSE, read_path

SENTENCE = "She opened the door and looked out at the grey sea."


def manuscript() -> str:
    """Two chapters around a heading that reads as a sentence: the analysis makes it text and asks."""
    blocks = ["# Chapter One", *[PROSE] * 6, f"# {SENTENCE}", *[PROSE] * 6, "# Chapter Two", *[PROSE] * 6]
    return "\n\n".join(blocks)


class PendingImportAloneTest(unittest.TestCase):
    def test_backspace_abandons_the_only_row_and_ctrl_z_brings_it_back(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        path = profile.root / "Grey Sea.md"
        path.write_text(manuscript(), encoding="utf-8")
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            read_path(app, path)
            app.wait_for(f"{CARD}?.dataset.phase === 'ready'", timeout=30)
            app.execute("document.querySelector('.library-stage').focus()")
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing?.book && !!document.querySelector('.manuscript .wyst-editor')",
                         timeout=20)

            # The question about the sentence keeps its words apart.
            question = app.wait_for(
                "[...document.querySelectorAll('.question .question-text')]"
                f".map((p) => p.textContent.replace(/\\s+/g, ' ').trim()).find((t) => t.includes({SENTENCE[:20]!r}))",
                timeout=10)
            self.assertEqual(question, f"To check · the file says {SENTENCE}")

            app.execute(f"{IMPORTS}.reviewing.later()")
            app.wait_for(f"!{IMPORTS}.reviewing && !!{PENDING_ROW}", timeout=20)
            self.assertEqual(app.execute("return document.querySelectorAll('.row[data-row]').length"), 1)
            app.wait_for(f"{PENDING_ROW}.classList.contains('on')")
            app.execute("document.querySelector('.library-stage').focus()")

            press(app, BACKSPACE)
            app.wait_for(f"!{PENDING_ROW} && !!document.querySelector('.toast.undo') && {LIBRARY}.pending.length === 0")
            self.assertEqual(app.execute("return document.activeElement?.className"), "library-stage")
            app.key_chord(CONTROL, "z")
            app.wait_for(f"{PENDING_ROW}?.classList.contains('on') && {LIBRARY}.pending.length === 1", timeout=10)


if __name__ == "__main__":
    unittest.main()
