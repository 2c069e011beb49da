"""Word and LibreOffice manuscripts that declare entities, taken through the real program's import:
nested entities ("billion laughs"), one large entity referenced many times, and an external
entity naming a file of the computer are refused as damaged before the page parses anything, and
the window keeps answering."""

import io
import json
import shutil
import struct
import tempfile
import unittest
import zipfile
from pathlib import Path

from tansel_e2e import MOUNTED, CallFailed, SessionTestCase
from test_pending_imports import CARD, IMPORTS, read_path

DOCX_TYPES = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
              '<Override PartName="/word/document.xml" ContentType="application/'
              'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
ODT_MIMETYPE = "application/vnd.oasis.opendocument.text"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
SECRET = "the-keeper-s-private-notes"


def nested(levels: int = 10) -> tuple:
    """Each entity holds ten of the one before: 10^levels copies of "lol" from a kilobyte."""
    declarations = '<!ENTITY e0 "lol">' + "".join(
        f'<!ENTITY e{level} "{"".join(f"&e{level - 1};" for _ in range(10))}">' for level in range(1, levels + 1))
    return f"[{declarations}]", f"&e{levels};"


def quadratic() -> tuple:
    """One entity of 100 kB referenced 50,000 times: 5 GB once expanded."""
    return f'[<!ENTITY big "{"a" * 100_000}">]', "&big;" * 50_000


def external(secret: Path) -> tuple:
    return f'[<!ENTITY x SYSTEM "{secret.as_uri()}">]', "&x;"


def docx(subset: str, text: str) -> bytes:
    body = (f'<?xml version="1.0"?><!DOCTYPE w:document {subset}><w:document xmlns:w="{W}"><w:body>'
            f"<w:p><w:r><w:t>{text}</w:t></w:r></w:p></w:body></w:document>")
    return package({"[Content_Types].xml": DOCX_TYPES, "word/document.xml": body})


def odt(subset: str, text: str) -> bytes:
    content = (f'<?xml version="1.0"?><!DOCTYPE office:document-content {subset}>'
               f'<office:document-content xmlns:office="{OFFICE}" xmlns:text="{TEXT}"><office:body>'
               f"<office:text><text:p>{text}</text:p></office:text></office:body></office:document-content>")
    return package({"mimetype": ODT_MIMETYPE, "content.xml": content})


def package(entries: dict) -> bytes:
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in entries.items():
            archive.writestr(name, text)
    return data.getvalue()


class EntityDeclaringManuscriptsTest(SessionTestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="tansel-manuscripts-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.secret = self.folder / "secret.txt"
        self.secret.write_text(SECRET, encoding="utf-8")

    def cases(self) -> list:
        return [(f"{shape}.{kind}", make(*declare()))
                for kind, make in (("docx", docx), ("odt", odt))
                for shape, declare in (("nested", nested), ("quadratic", quadratic),
                                       ("external", lambda: external(self.secret)))]

    def test_each_is_refused_as_damaged_by_its_path_and_by_its_bytes_and_the_window_answers(self):
        app = self.app
        app.wait_for(MOUNTED, timeout=20)
        for name, data in self.cases():
            with self.subTest(name=name):
                path = self.folder / name
                path.write_bytes(data)
                # A drop on the window: the card says the file is damaged.
                read_path(app, path)
                app.wait_for(f"{CARD}?.dataset.phase === 'refused' && {IMPORTS}.fileName === {json.dumps(name)}",
                             timeout=10)
                self.assertEqual(app.execute(f"return {IMPORTS}.error"), "corrupt")
                self.assertNotIn(SECRET, app.execute(f"return {CARD}.textContent"))
                # The file picker's road, by the bytes.
                with self.assertRaises(CallFailed) as failed:
                    app.invoke("import_read_bytes", body=struct.pack("<I", len(name)) + name.encode() + data)
                self.assertEqual(failed.exception.text, "import:corrupt")
                app.execute(f"{IMPORTS}.cancel()")
        self.assertEqual(app.execute("return 1 + 1"), 2)

    def test_the_pages_parser_never_reads_an_external_entity(self):
        # Were a part with a declaration to reach the page, the file it names stays unread.
        subset, text = external(self.secret)
        read = self.app.execute(
            "const doc = new DOMParser().parseFromString(arguments[0], 'application/xml');"
            "return doc.documentElement.textContent;",
            f"<!DOCTYPE d {subset}><d>{text}</d>")
        self.assertNotIn(SECRET, read)


if __name__ == "__main__":
    unittest.main()
