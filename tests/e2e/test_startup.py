"""Start-up of the real executable: the two modes, the data that survives a restart, the
restart itself, and the language handed to the page."""

import unittest

from tansel_e2e import Profile, Session, run_program


def close_soon(app, command):
    """Calls a command that ends the program once the driver has had the script's answer."""
    app.execute("setTimeout(() => window.__tanselShell.invoke(arguments[0]), 100);", command)


class ModeTest(unittest.TestCase):
    def test_bridge_mode_opens_no_window_and_ends_with_its_input(self):
        # No display at all: building a window would fail, so a clean exit shows none was built.
        for args in (["--mcp"], ["--mcp", "--automation", "Novel.tansel"]):
            with self.subTest(args=args):
                done = run_program(args, timeout=20)
                self.assertEqual(done.returncode, 0, done.stderr)

    def test_other_spellings_of_the_switch_start_the_desktop(self):
        for args in (["--MCP"], ["--mcpx"], ["x", "--mcp"]):
            with self.subTest(args=args):
                done = run_program(args, timeout=20)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(b"error while building Tansel", done.stderr)

    def test_desktop_with_the_upper_case_switch_shows_the_page(self):
        with Session(args=("--MCP",)) as app:
            app.wait_loaded()
            self.assertEqual(app.url(), "app://localhost/index.html")

    def test_a_window_closed_by_the_page_ends_the_program_cleanly(self):
        app = Session()
        try:
            app.wait_loaded()
            close_soon(app, "window_close")
            self.assertEqual(app.wait_exit(10), 0, app.log_text())
            self.assertNotIn("Failed to setup app", app.log_text())
        finally:
            app.close()


class PersistenceTest(unittest.TestCase):
    def test_local_storage_survives_a_restart_of_the_program(self):
        profile = Profile()
        try:
            with Session(profile=profile) as first:
                first.wait_loaded()
                first.execute("localStorage.setItem('tansel.settings.test', 'kept é');")
            with Session(profile=profile) as second:
                second.wait_loaded()
                self.assertEqual(second.execute("return localStorage.getItem('tansel.settings.test')"),
                                 "kept é")
            self.assertTrue((profile.data_folder / "webview").is_dir())
        finally:
            profile.cleanup()

    def test_restart_ends_the_program_and_starts_it_anew(self):
        with Session() as app:
            app.wait_loaded()
            [first] = app.program_pids()
            close_soon(app, "process_restart")
            self.assertEqual(app.wait_exit(10), 0, app.log_text())
            again = app.wait_until(lambda: [p for p in app.program_pids() if p != first], timeout=10)
            self.assertEqual(len(again), 1)
            with open(f"/proc/{again[0]}/cmdline", "rb") as cmdline:
                self.assertIn(b"--automation", cmdline.read().split(b"\0"))


class LanguageTest(unittest.TestCase):
    def test_the_process_language_reaches_the_page(self):
        env = {"LANG": "fr_FR.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
        with Session(extra_env=env) as app:
            app.wait_loaded()
            self.assertEqual(app.execute("return navigator.language"), "fr-FR")


if __name__ == "__main__":
    unittest.main()
