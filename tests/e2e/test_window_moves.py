"""Moving and resizing the frameless window with the real pointer: the drag region of the page
and the window's own resize edges."""

import unittest

from tansel_e2e import SessionTestCase


class WindowMovesTest(SessionTestCase):
    def setUp(self):
        self.pointer = self.app.pointer()
        self.app.set_window_rect(x=0, y=0, width=1280, height=800)
        self.app.wait_for("innerWidth === 1280 && innerHeight === 800")

    def tearDown(self):
        self.pointer.release()
        self.pointer.close()

    def settles_at(self, **expected):
        """Waits until the window's rectangle has the expected values and answers the last one
        seen (the motion is applied step by step)."""
        seen = {}

        def settled():
            rect = self.app.window_rect()
            seen.update(rect)
            # Settled once the window has also laid out its content (the page) at that size.
            laid_out = self.app.execute("return [innerWidth, innerHeight]") == [rect["width"], rect["height"]]
            return laid_out and all(rect[k] == v for k, v in expected.items())

        try:
            self.app.wait_until(settled, timeout=10)
        except Exception:  # noqa: BLE001 - the assertion below tells what was seen
            pass
        return {k: seen[k] for k in expected}

    def drag(self, start, end, after_press=lambda: None):
        """Presses at `start`, moves in steps to `end` and releases (screen coordinates)."""
        # Arrive with a motion, so the window under the pointer knows it is there.
        self.pointer.move(start[0] - 2, start[1] - 2)
        self.pointer.move(*start)
        self.pointer.press()
        after_press()
        for step in range(1, 11):
            self.pointer.move(start[0] + (end[0] - start[0]) * step // 10,
                              start[1] + (end[1] - start[1]) * step // 10)
        self.pointer.release()

    def test_a_press_on_the_drag_region_moves_the_window(self):
        app = self.app
        app.execute("""
            const bar = document.createElement("div");
            bar.setAttribute("data-tansel-drag-region", "");
            bar.style = "position:fixed;left:0;top:0;width:100%;height:40px;z-index:2147483647";
            bar.addEventListener("mousedown", () => { window.pressed = true; });
            document.body.append(bar);
            """)

        def drag_started():
            # The page's own call to start the drag went out on the press; one more call
            # behind it has been answered once the shell has served that one.
            app.wait_for("window.pressed === true")
            app.invoke("app_version")

        self.drag((400, 20), (600, 170), drag_started)
        self.assertEqual(self.settles_at(x=200, y=150, width=1280, height=800),
                         {"x": 200, "y": 150, "width": 1280, "height": 800})

    def test_a_press_elsewhere_does_not_move_it(self):
        self.drag((400, 300), (600, 450))
        self.assertEqual(self.app.window_rect(), {"x": 0, "y": 0, "width": 1280, "height": 800})

    def test_the_bottom_right_corner_resizes_it_but_not_below_the_minimum(self):
        self.drag((1277, 797), (1377, 847))
        self.assertEqual(self.settles_at(width=1380, height=850), {"width": 1380, "height": 850})
        self.drag((1377, 847), (300, 200))
        self.assertEqual(self.settles_at(width=960, height=640), {"width": 960, "height": 640})


if __name__ == "__main__":
    unittest.main()
