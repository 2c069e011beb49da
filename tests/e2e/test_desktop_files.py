"""The book file type on the desktop: installed for one user in a fresh profile, a `.tansel` file
is a "Tansel book" (application/x-tansel) whose default program is Tansel's desktop entry, and
`gio open` on it starts the installed program with the book's path, even from a folder whose name
needs quoting. The real program given a book's path at launch opens that book in its window."""

import os
import shutil
import subprocess
import time
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import ROOT, Profile, Session
from test_library_commands import manifest_message

INSTALL = ROOT / "share" / "install-user"
TOOLS = ("xdg-mime", "gio", "update-mime-database")


def desktop_env(profile: Profile) -> dict:
    """The profile's own folders and the system's data, as a desktop session has them."""
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **profile.env(), "XDG_DATA_DIRS": "/usr/share",
            "XDG_CURRENT_DESKTOP": "GNOME"}


@unittest.skipUnless(all(shutil.which(tool) for tool in TOOLS), "the desktop's file-type tools are not installed")
class FileTypeTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.addCleanup(self.profile.cleanup)
        self.env = desktop_env(self.profile)

    def run_tool(self, *args: str) -> str:
        return subprocess.run(args, env=self.env, check=True, capture_output=True, text=True, timeout=30).stdout.strip()

    def test_a_book_is_a_tansel_book_and_opens_with_the_installed_program(self):
        # A stand-in program that writes down what it was started with, in a folder whose name
        # needs the desktop entry's quoting.
        folder = self.profile.root / 'the "quoted" $folder'
        folder.mkdir()
        started = self.profile.root / "started.txt"
        program = folder / "tansel"
        program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{started}"\n')
        program.chmod(0o755)
        self.run_tool(str(INSTALL), str(program))

        book = self.profile.documents / "Night Ferry.tansel"
        with zipfile.ZipFile(book, "w") as archive:
            archive.writestr("book.loro", b"a snapshot")
        self.assertEqual(self.run_tool("xdg-mime", "query", "filetype", str(book)), "application/x-tansel")
        self.assertEqual(self.run_tool("xdg-mime", "query", "default", "application/x-tansel"), "com.tansel.desktop.desktop")
        described = (self.profile.data / "mime" / "application" / "x-tansel.xml").read_text()
        self.assertIn("<comment>Tansel book</comment>", described)
        icons = self.profile.data / "icons" / "hicolor"
        self.assertTrue((icons / "scalable" / "apps" / "com.tansel.desktop.svg").is_file())
        self.assertEqual(sorted(p.parent.parent.name for p in icons.glob("*x*/apps/com.tansel.desktop.png")),
                         sorted(f"{s}x{s}" for s in (16, 24, 32, 48, 64, 128, 256, 512)))

        self.run_tool("gio", "open", str(book))
        deadline = time.monotonic() + 10
        while not started.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(started.read_text(), f"{book}\n")


class LaunchedBookTest(unittest.TestCase):
    def test_a_book_named_at_launch_opens_in_the_window(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        with Session(profile=profile) as app:
            app.wait_loaded()
            entry = app.invoke("book_create", body=manifest_message(str(uuid.uuid4()), "Night Ferry", b""))
        outside = profile.root / "Downloads"
        outside.mkdir()
        book = Path(shutil.move(entry["path"], outside / "Night Ferry.tansel"))
        with Session(profile=profile, args=(str(book),)) as app:
            app.wait_loaded()
            app.wait_for("window.__tanselTest?.app.library.open?.title === 'Night Ferry' && "
                         "!!document.querySelector('.manuscript .wyst-editor')", timeout=20)
            self.assertEqual(app.text(app.find(".title-page")), "Night Ferry")


if __name__ == "__main__":
    unittest.main()
