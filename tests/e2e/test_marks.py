"""Marks and typing shortcuts in the book editor of the real window (WebKitGTK): the mark keys on
a selection and at the caret, inline Markdown and dashes turned into marks and an em dash as the
writer types, and the marks still there after the program is closed and started again."""

import json
import unittest

from tansel_e2e import CONTROL, LEFT, SHIFT, Profile, Session, close_when_saved, open_chosen_row, open_new_book, type_keys

# The manuscript's first paragraph with text, as runs of [text, sorted mark classes].
RUNS = """
const block = [...document.querySelectorAll('.manuscript [data-block-type=paragraph]')]
  .find((p) => p.textContent.trim() !== '');
if (!block) return null;
const runs = [];
for (const node of block.childNodes) {
  if (node.textContent === '' || node.nodeType === Node.COMMENT_NODE) continue;
  const marks = node.nodeType === Node.ELEMENT_NODE ? [...node.classList].sort().join(' ') : '';
  const last = runs[runs.length - 1];
  if (last && last[1] === marks) last[0] += node.textContent;
  else runs.push([node.textContent, marks]);
}
return runs;"""

# What the writer types, with the runs the paragraph holds afterwards.
EXPECTED = [
    ["It was ", ""],
    ["dark", "wyst-bold"],
    [" \u2014 snake_case_name ", ""],
    ["cod*x*e", "wyst-inline-code"],
    [" ", ""],
    ["bold", "wyst-bold"],
    [" ", ""],
    ["one", "wyst-italic"],
    [" ", ""],
    ["two", "wyst-underline"],
    [" ", ""],
    ["three", "wyst-strikethrough"],
]


def select_back(app: Session, count: int) -> None:
    """Shift+Left `count` times: selects the characters before the caret."""
    steps = [{"type": "keyDown", "value": SHIFT}]
    for _ in range(count):
        steps += [{"type": "keyDown", "value": LEFT}, {"type": "keyUp", "value": LEFT}]
    steps.append({"type": "keyUp", "value": SHIFT})
    app.actions([{"type": "key", "id": "keyboard", "actions": steps}])


def collapse_to_end(app: Session) -> None:
    app.execute("document.getSelection().collapseToEnd()")


class MarksTest(unittest.TestCase):
    def wait_runs(self, app: Session, runs: list) -> None:
        compact = json.dumps(runs, separators=(",", ":"), ensure_ascii=False)
        app.wait_for(f"JSON.stringify((() => {{ {RUNS} }})()) === {json.dumps(compact)}", timeout=10)

    def test_marks_and_shortcuts_are_typed_and_kept_across_a_restart(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Marks")
            app.click(app.find(".manuscript .wyst-editor"))
            type_keys(app, "It was **dark*")
            self.wait_runs(app, [["It was **dark*", ""]])
            type_keys(app, "*")
            self.wait_runs(app, EXPECTED[:2])
            type_keys(app, " -- snake_case_name `code`")
            self.wait_runs(app, EXPECTED[:3] + [["code", "wyst-inline-code"]])
            # Inside inline code, Markdown stays as typed.
            app.key_chord(LEFT)
            type_keys(app, "*x*")
            self.wait_runs(app, EXPECTED[:4])
            app.execute("getSelection().modify('move', 'forward', 'lineboundary')")
            # Stored bold at the caret, then each mark key over a selection.
            type_keys(app, " ")
            app.key_chord(CONTROL, "b")
            type_keys(app, "bold")
            app.key_chord(CONTROL, "b")
            for word, chord in (("one", (CONTROL, "i")), ("two", (CONTROL, "u")), ("three", (CONTROL, SHIFT, "x"))):
                type_keys(app, " " + word)
                select_back(app, len(word))
                app.key_chord(*chord)
                app.wait_for("document.getSelection().toString() === " + json.dumps(word))
                collapse_to_end(app)
            self.wait_runs(app, EXPECTED)
            self.assertEqual(close_when_saved(app), 0)
        with Session(profile=profile) as app:
            app.wait_loaded()
            open_chosen_row(app)
            self.wait_runs(app, EXPECTED)


if __name__ == "__main__":
    unittest.main()
