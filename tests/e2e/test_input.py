"""Keyboard and pointer input reach the page as a writer's would: text, held modifiers, clicks."""

import unittest

from tansel_e2e import BACKSPACE, CONTROL, SessionTestCase


class InputTest(SessionTestCase):
    def setUp(self):
        self.field = self.app.execute(
            """
            document.querySelectorAll(".test-field").forEach((e) => e.remove());
            const field = document.createElement("div");
            field.className = "test-field";
            field.contentEditable = "true";
            field.style = "position:fixed;left:50px;top:80px;width:400px;height:60px;z-index:99999";
            window.testKeys = [];
            field.addEventListener("keydown", (e) => testKeys.push([e.key, e.ctrlKey]));
            document.body.append(field);
            return field;
            """)
        self.element = next(iter(self.field.values()))

    def test_typed_text_and_a_held_modifier(self):
        app = self.app
        app.type_text(self.element, "Once upon a time, é")
        self.assertEqual(app.text(self.element), "Once upon a time, é")
        app.key_chord(CONTROL, "z")
        self.assertIn(["z", True], app.execute("return testKeys"))
        app.key_chord(CONTROL, "a")
        app.key_chord(BACKSPACE)
        self.assertEqual(app.text(self.element), "")

    def test_a_click_reaches_the_element_under_it(self):
        app = self.app
        app.execute("arguments[0].addEventListener('click', () => window.clicked = true)", self.field)
        app.click(self.element)
        self.assertTrue(app.wait_for("window.clicked === true"))


if __name__ == "__main__":
    unittest.main()
