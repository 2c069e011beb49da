"""Lists in the book editor of the real window (WebKitGTK): a numbered list with a nested bulleted
list and a to-do list typed with the list markers, Tab, Shift+Tab and Enter, saved, and the same
lists shown after the program is closed and started again."""

import json
import unittest

from tansel_e2e import CONTROL, E2EError, ENTER, SHIFT, TAB, Profile, Session, close_when_saved, open_chosen_row, open_new_book, type_keys

# The manuscript's lists as nested [tag, start, [[item text, checked, sub-lists], ...]].
LISTS = """
const list = (element) => [
  element.localName,
  element.getAttribute('start'),
  [...element.children].filter((li) => li.matches('.wyst-list-item')).map((li) => [
    li.querySelector(':scope > .item-content').textContent,
    li.querySelector(':scope > .wyst-todo-check')?.getAttribute('aria-pressed') ?? null,
    [...li.querySelectorAll(':scope > .item-children > .wyst-list')].map(list),
  ]),
];
return [...document.querySelectorAll('.manuscript .wyst-list')]
  .filter((element) => !element.parentElement.closest('.wyst-list'))
  .map(list);"""

EXPECTED = [
    ["ol", "3", [
        ["three", None, [["ol", None, [["nested", None, []], ["second", None, []]]]]],
        ["four", None, []],
    ]],
    ["ul", None, [["pack", "true", []], ["write", "true", []]]],
]


class ListsTest(unittest.TestCase):
    def wait_lists(self, app: Session, lists: list) -> None:
        compact = json.dumps(lists, separators=(",", ":"))
        try:
            app.wait_for(f"JSON.stringify((() => {{ {LISTS} }})()) === {json.dumps(compact)}", timeout=10)
        except E2EError:
            self.fail(f"the lists are {json.dumps(app.execute(LISTS))}, not {compact}")

    def test_a_nested_list_is_typed_and_kept_across_a_restart(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            open_new_book(app, "Lists")
            app.click(app.find(".manuscript .wyst-editor"))
            type_keys(app, "3. three")
            self.wait_lists(app, [["ol", "3", [["three", None, []]]]])
            app.key_chord(ENTER)
            app.key_chord(TAB)
            type_keys(app, "nested")
            self.wait_lists(app, [["ol", "3", [["three", None, [["ol", None, [["nested", None, []]]]]]]]])
            app.key_chord(ENTER)
            type_keys(app, "second")
            app.key_chord(ENTER)
            app.key_chord(SHIFT, TAB)
            type_keys(app, "four")
            self.wait_lists(app, EXPECTED[:1])
            # Enter on the empty item ends the list; a to-do marker starts the next one.
            app.key_chord(ENTER)
            app.key_chord(ENTER)
            type_keys(app, "[x] pack")
            app.key_chord(ENTER)
            type_keys(app, "write")
            self.wait_lists(app, EXPECTED[:1] + [["ul", None, [["pack", "true", []], ["write", "false", []]]]])
            app.key_chord(CONTROL, ENTER)
            self.wait_lists(app, EXPECTED)
            self.assertEqual(close_when_saved(app), 0)
        with Session(profile=profile) as app:
            app.wait_loaded()
            open_chosen_row(app)
            self.wait_lists(app, EXPECTED)


if __name__ == "__main__":
    unittest.main()
