"""The import commands through the real window shell and dispatcher: the manuscripts named at
launch, the reading of a file by its path and by its bytes, and the pending-import files."""

import json
import struct
import unittest
import uuid
from pathlib import Path

from tansel_e2e import CallFailed, SessionTestCase

MANUSCRIPTS = Path(__file__).resolve().parents[1] / "fixtures" / "import"
LAUNCHED = [str(MANUSCRIPTS / "Roman.md"), str(MANUSCRIPTS / "novel.docx")]


def prefixed(data: bytes) -> bytes:
    return struct.pack("<I", len(data)) + data


class ImportCommandsTest(SessionTestCase):
    # Two manuscripts and a file the launch does not take (its extension is no manuscript's).
    session_options = {"args": (*LAUNCHED, str(MANUSCRIPTS / "Notes.MARKDOWN"))}

    def refusal(self, name: str, args=None, body=None) -> str:
        with self.assertRaises(CallFailed) as failed:
            self.app.invoke(name, args, body)
        return failed.exception.text

    def test_the_launch_manuscript_and_a_paste_are_read_by_the_page(self):
        imports = "window.__tanselTest.app.imports"
        state = f"const s = {imports}; return [s.phase, s.fileName, s.formatKey, s.read]"
        self.app.wait_for(f"{imports}.phase === 'ready'")
        phase, name, key, read = self.app.execute(state)
        self.assertEqual([phase, name, key], ["ready", "Roman.md", "markdown"])
        self.assertEqual(read["paragraphs"],
                         [{"runs": [{"text": "Un"}], "heading": 1}, {"runs": []}, {"runs": [{"text": "Été."}]}])
        # The page took the list at its start: the other manuscripts are left.
        self.assertEqual(self.app.invoke("import_take_opened"), [])

        # A word processor's clipboard, parsed by the window's own HTML parser.
        html = (MANUSCRIPTS / "clipboard" / "word.html").read_text(encoding="utf-8")
        self.app.execute(
            "const data = new DataTransfer(); data.setData('text/html', arguments[0]);"
            "data.setData('text/plain', 'plain');"
            "document.querySelector('.library-stage').dispatchEvent("
            "new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));",
            html)
        self.app.wait_for(f"{imports}.phase === 'ready' && {imports}.formatKey === 'paste'")
        phase, name, key, read = self.app.execute(state)
        self.assertEqual(read["source"], "word")
        self.assertEqual(read["counts"], {"footnotes": 1, "comments": 1, "trackedChanges": True, "textBoxes": 0,
                                          "tables": 0, "tocRemoved": False})
        paragraphs = read["paragraphs"]
        self.assertEqual(paragraphs[1]["runs"], [{"text": "The keeper counted the waves"},
                                                 {"text": "", "note": "A lighthouse keeper's note."},
                                                 {"text": " until dawn."}])
        self.assertEqual([p.get("listText") for p in paragraphs[4:6]], ["–", "1."])
        self.assertEqual(paragraphs[-1], {"runs": [{"text": "After the break"}], "pageBreakBefore": True})

    def test_a_manuscript_is_read_by_its_path_and_by_its_bytes(self):
        by_path = self.app.invoke("import_read", {"path": LAUNCHED[1]})
        self.assertEqual(by_path["format"], "docx")
        self.assertEqual(by_path["name"], "novel")
        self.assertIn("The lighthouse keeper counted the waves", by_path["parts"]["word/document.xml"])
        self.assertNotIn("word/media/image1.png", by_path["parts"])

        name = "Chapitre 1 — brouillon.docx".encode()
        data = (MANUSCRIPTS / "novel.docx").read_bytes()
        self.assertEqual(self.app.invoke("import_read_bytes", body=prefixed(name) + data),
                         {**by_path, "name": "Chapitre 1 — brouillon"})
        self.assertEqual(self.app.invoke("import_read_bytes", body=prefixed(b"") + b"a\r\nb"),
                         {"format": "text", "name": "", "text": "a\nb"})

        cases = [
            ("import_read_bytes", None, b"\x01\x00\x00", "bad request: message too short"),
            ("import_read_bytes", None, struct.pack("<I", 10) + b"abcdef",
             "bad request: name longer than the message"),
            ("import_read_bytes", {"name": "a.txt"}, None, "bad request: expected raw bytes"),
            ("import_read", {"path": str(MANUSCRIPTS / "encrypted.odt")}, None, "import:encrypted"),
            ("import_read", {"path": str(MANUSCRIPTS / "missing.docx")}, None,
             "disk: No such file or directory"),
        ]
        for command, args, body, text in cases:
            with self.subTest(text=text):
                self.assertEqual(self.refusal(command, args, body), text)

    def test_an_unfinished_review_is_kept_byte_for_byte(self):
        review = str(uuid.uuid4())
        meta = json.dumps({"title": "Roman", "id": review, "words": 2}).encode()
        body = prefixed(meta) + prefixed(b'{"format":"markdown"}') + bytes(range(256))
        self.assertIsNone(self.app.invoke("import_pending_save", body=body))
        self.assertEqual(self.app.invoke("import_pending_list"),
                         [{"id": review, "title": "Roman", "words": 2}])
        self.assertEqual(self.app.invoke("import_pending_load", {"id": review}), body)
        self.assertTrue((self.app.profile.data_folder / "pending-imports" / f"{review}.pending").is_file())

        self.assertIsNone(self.app.invoke("import_pending_drop", {"id": review}))
        self.assertEqual(self.app.invoke("import_pending_list"), [])
        self.assertEqual(self.refusal("import_pending_load", {"id": review}),
                         f"bad request: no pending import {review}")
        self.assertEqual(self.refusal("import_pending_save", body=prefixed(b'{"id":7}') + prefixed(b"")),
                         "bad request: pending import: the meta has no id")


if __name__ == "__main__":
    unittest.main()
