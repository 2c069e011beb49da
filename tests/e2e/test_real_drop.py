"""Files dragged from a file manager onto the real window (WebKitGTK) with the real pointer: the
source (desktop_source.py) offers only a `text/uri-list` of `file:` addresses, as a file manager
does. On the book editor a PNG becomes an image of its bytes and a .docx a file block, never their
path as text; on the library a .docx starts its import."""

import hashlib
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib
from pathlib import Path

from tansel_e2e import (ARTIFACTS, MOUNTED, Session, SessionTestCase, create_and_open_book,
                        png_pixels)
from test_real_clipboard import BLOCKS, EMPTY_BOOK, SOURCE

HERE = Path(__file__).resolve().parent
DOCX = HERE.parent.parent / "ui/tests/import/fixtures/manuscript.docx"

RUST = (200, 60, 40)


def solid_png(width: int, height: int, colour: tuple) -> bytes:
    """A PNG of one colour, large enough to be seen in a screenshot."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG = solid_png(160, 100, RUST)

# Where the source's window stands: right of the program's 1280-pixel window.
SOURCE_AT = (1500, 200)


def drag_files(app: Session, paths: list, to: tuple, shown: str = "") -> None:
    """Shows a file manager's window offering the files, and drags them with the real pointer
    from it to the point `to` of the display; with `shown` (a CSS selector), the hand waits over
    the target until the page shows that element, as a writer waits to see where it will land."""
    source = subprocess.Popen(
        ["/usr/bin/python3", str(SOURCE), "drag", str(SOURCE_AT[0]), str(SOURCE_AT[1]),
         *[path.as_uri() for path in paths]],
        stdout=subprocess.PIPE, text=True,
        env={"DISPLAY": app.display.name, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
    try:
        if source.stdout.readline().strip() != "ready":
            raise AssertionError("the drag source did not start")
        start = (SOURCE_AT[0] + 60, SOURCE_AT[1] + 60)
        pointer = app.pointer()
        try:
            pointer.move(*start)
            time.sleep(0.2)
            pointer.press()
            # Steps, each seen by the source and then by the window, as a hand moves.
            for step in range(1, 25):
                pointer.move(int(start[0] + (to[0] - start[0]) * step / 24),
                             int(start[1] + (to[1] - start[1]) * step / 24))
                time.sleep(0.03)
            time.sleep(0.3)
            if shown:
                app.wait_for(f"!!document.querySelector({shown!r})", timeout=10)
            pointer.release()
        finally:
            pointer.close()
        deadline = time.monotonic() + 10
        while source.stdout.readline().strip() != "drag ended":
            if time.monotonic() > deadline:
                raise AssertionError("the drag did not end")
    finally:
        source.kill()
        source.wait()
        source.stdout.close()


def on_screen(app: Session, css: str) -> tuple:
    """A point inside the element, in the display's coordinates."""
    return tuple(int(value) for value in app.execute(
        "const box = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [box.x + 20 + window.screenX, box.y + box.height / 2 + window.screenY];", css))


class EditorDropTest(SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        create_and_open_book(cls.app, "Drops")
        cls.folder = Path(tempfile.mkdtemp(prefix="tansel-drop-"))
        (cls.folder / "boat.png").write_bytes(PNG)
        shutil.copy(DOCX, cls.folder / "Draft two.docx")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)
        super().tearDownClass()

    def dropped(self, name: str) -> list:
        self.assertTrue(self.app.execute_async(EMPTY_BOOK))
        drag_files(self.app, [self.folder / name], on_screen(self.app, ".manuscript [data-block-type=paragraph]"))
        self.app.wait_until(lambda: self.app.execute(BLOCKS) != [["paragraph", ""]], timeout=10)
        time.sleep(0.3)
        return self.app.execute(BLOCKS)

    def test_a_dropped_png_is_an_image_of_its_bytes(self):
        ref = "wyst-asset:sha256-" + hashlib.sha256(PNG).hexdigest()
        self.assertEqual(self.dropped("boat.png"), [["image", ref, "ready"]])
        self.app.wait_for("[...document.querySelectorAll('.manuscript img')].some((img) => "
                          "img.complete && img.naturalWidth === 160)")
        box = self.app.execute("const box = document.querySelector('.manuscript img').getBoundingClientRect();"
                               "return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];")
        x, y = box
        shots = []

        def drawn() -> bool:
            shots.append(self.app.screenshot())
            _, _, rows = png_pixels(shots[-1])
            return tuple(rows[y][x * 3:x * 3 + 3]) == RUST

        try:
            self.app.wait_until(drawn, timeout=10)
        finally:
            (ARTIFACTS / "dropped-image.png").write_bytes(shots[-1])

    def test_a_dropped_docx_is_a_file_not_its_path(self):
        blocks = self.dropped("Draft two.docx")
        self.assertEqual([block[0] for block in blocks], ["file"], blocks)
        name = self.app.execute(
            "const engine = window.__tanselTest.app.library.open.engine;"
            "const find = (blocks) => blocks.flatMap((b) => b.type === 'file' ? [b] : find(b.children || []));"
            "const [file] = find(engine.children); return [file.name, file.status];")
        self.assertEqual(name, ["Draft two.docx", "ready"])


class LibraryDropTest(SessionTestCase):
    def test_a_docx_dropped_on_the_library_starts_its_import(self):
        app = self.app
        app.wait_for(MOUNTED, timeout=20)
        folder = Path(tempfile.mkdtemp(prefix="tansel-drop-"))
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(DOCX, folder / "Manuscript.docx")
        drag_files(app, [folder / "Manuscript.docx"], on_screen(app, ".library-stage"), shown=".drop-veil")
        app.wait_for("window.__tanselTest.app.imports.phase === 'ready'", timeout=20)
        self.assertEqual(app.execute("return window.__tanselTest.app.imports.formatKey"), "docx")


if __name__ == "__main__":
    unittest.main()
