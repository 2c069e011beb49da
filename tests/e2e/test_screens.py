"""The library and book screens on the real program: a book is created, written, closed and
found again after a restart; the window bar's buttons and drag band reach the shell."""

import unittest

from tansel_e2e import ARTIFACTS, ENTER, MOUNTED, Profile, Session, SessionTestCase, click_close, open_chosen_row, press


class BookLifeTest(unittest.TestCase):
    def test_a_book_is_created_written_closed_and_found_again_after_a_restart(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            # An empty library: the new-book zone is chosen and its title field focused.
            app.wait_for("document.activeElement?.classList.contains('title-field')")
            app.type_text(app.find(".title-field"), "Night Ferry")
            press(app, ENTER)
            app.wait_for("document.querySelector('.row.on .row-title')?.textContent === 'Night Ferry'")
            open_chosen_row(app)
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.type_text(editor, "The crossing took all night.")
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved' && "
                         "document.querySelector('.manuscript').textContent.includes('all night')", timeout=20)
            # The corner buttons come back once the typing state ends.
            app.wait_for("!document.querySelector('.book-stage.typing')")
            app.click(app.find('.corner-button[aria-label="Library"]'))
            app.wait_for("!!document.querySelector('.library .row.on')")
            app.wait_for("document.querySelector('.row.on .sentence')?.textContent === 'The crossing took all night.'")
            (ARTIFACTS / "e2e-library.png").write_bytes(app.screenshot())
        self.assertEqual(len(list(profile.library.glob("*.tansel"))), 1)

        with Session(profile=profile) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            open_chosen_row(app)
            app.wait_for("document.querySelector('.manuscript').textContent.includes('The crossing took all night.')")
            self.assertEqual(app.text(app.find(".title-page")), "Night Ferry")


class WindowBarTest(SessionTestCase):
    def setUp(self):
        self.app.wait_for(MOUNTED, timeout=20)
        # Each call of the window buttons the page makes, with the shell's answer.
        self.app.execute("""
            window.windowCalls = [];
            if (window.fetch.watched) return;
            const fetch = window.fetch;
            window.fetch = async (url, init) => {
              const answer = await fetch(url, init);
              const name = String(url).split("/ipc/")[1];
              if (["window_minimize", "window_toggle_maximize"].includes(name)) {
                window.windowCalls.push([name, answer.status]);
              }
              return answer;
            };
            window.fetch.watched = true;""")

    def test_minimize_and_maximize_reach_the_shell(self):
        app = self.app
        app.click(app.find('.window-buttons button[aria-label="Maximize"]'))
        app.wait_for("window.windowCalls.length === 1")
        app.click(app.find('.window-buttons button[aria-label="Maximize"]'))
        app.click(app.find('.window-buttons button[aria-label="Minimize"]'))
        app.wait_for("window.windowCalls.length === 3")
        self.assertEqual(app.execute("return window.windowCalls"),
                         [["window_toggle_maximize", 200], ["window_toggle_maximize", 200],
                          ["window_minimize", 200]])

    def test_dragging_the_bar_moves_the_window(self):
        app = self.app
        app.set_window_rect(x=0, y=0, width=1280, height=800)
        app.wait_for("innerWidth === 1280 && innerHeight === 800")
        app.execute("document.querySelector('.window-bar').addEventListener('mousedown', "
                    "() => { window.barPressed = true; })")
        pointer = app.pointer()
        self.addCleanup(pointer.close)
        # The middle of the top band: no button lies there in the library.
        pointer.move(638, 18)
        pointer.move(640, 20)
        pointer.press()
        # The page's call to start the drag went out on the press; one more call behind it has
        # been answered once the shell has served that one.
        app.wait_for("window.barPressed === true")
        app.invoke("app_version")
        for step in range(1, 11):
            pointer.move(640 + 15 * step, 20 + 10 * step)
        pointer.release()
        app.wait_until(lambda: (app.window_rect()["x"], app.window_rect()["y"]) == (150, 100))


class CloseButtonTest(unittest.TestCase):
    def test_the_close_button_ends_the_program(self):
        app = Session()
        try:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            click_close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0)
        finally:
            app.close()


if __name__ == "__main__":
    unittest.main()
