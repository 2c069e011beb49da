"""The installation's identity through the real program: the first read creates identity.json,
and every change typed into an opened book is saved with the commit message "author:<id>"."""

import json
import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import CallFailed, Profile, Session
from test_savecycle import run, started

HERE = Path(__file__).resolve().parent


def saved_changes(book_file: Path) -> list:
    with zipfile.ZipFile(book_file) as archive, tempfile.NamedTemporaryFile(suffix=".loro") as doc:
        doc.write(archive.read("book.loro"))
        doc.flush()
        answer = subprocess.run(["node", str(HERE / "book_changes.mjs"), doc.name], check=True,
                                capture_output=True, text=True)
    return json.loads(answer.stdout)


class IdentityTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()

    def tearDown(self):
        self.profile.cleanup()

    def test_every_saved_change_of_an_opened_book_carries_the_author_tag(self):
        identity_file = self.profile.data_folder / "identity.json"
        with Session(profile=self.profile) as app:
            started(app)
            self.assertFalse(identity_file.exists(), "nothing reads the identity at start-up")
            book_id = run(app, """
                const entry = await T.app.library.create('Tagged');
                await T.app.library.openBook(entry.id);
                await T.app.identity.id();
                return entry.id;""")
            text = identity_file.read_text()
            own = json.loads(text)["id"]
            self.assertRegex(own, re.compile(r"^[0-9a-f]{32}$"))
            self.assertTrue(text.endswith("}"))
            self.assertEqual(run(app, "return (await T.app.identity.get()).mine;"), [own])
            self.assertEqual(app.invoke("identity_add_mine", {"id": "other-pc"}),
                             {"id": own, "mine": [own, "other-pc"], "refused": [], "names": {}})
            with self.assertRaises(CallFailed) as refused:
                app.invoke("identity_remove_mine", {"id": own})
            self.assertEqual(refused.exception.text,
                             "bad request: this installation's own id is always mine")

            run(app, "for (const key of arguments[0]) await T.type(key);", "Written here")
            app.wait_for("window.__tanselTest.app.library.open.status === 'saved'", timeout=15)
            [book_file] = self.profile.library.glob("Tagged*.tansel")

        changes = saved_changes(book_file)
        typed = [change for change in changes if change["text"] and change["text"] in "Written here"]
        self.assertEqual("".join(change["text"] for change in typed), "Written here")
        self.assertEqual({change["msg"] for change in typed}, {f"author:{own}"})
        # Only the book's creation, before any opening, and the opening's first synchronous steps,
        # before the id arrived, go untagged.
        self.assertLessEqual({change["msg"] for change in changes},
                             {None, "tansel:create", f"author:{own}"})
        self.assertEqual(book_id, json.loads(zipfile.ZipFile(book_file).read("manifest.json"))["id"])


if __name__ == "__main__":
    unittest.main()
