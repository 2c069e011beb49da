"""The pile of sheets in the real window, drawn by the web view's WebGL under Xvfb: the chosen
row's pile with its figures, and a book created from the new-book zone keeping its pile."""

import json
import unittest
import uuid
import zipfile
from pathlib import Path

from tansel_e2e import ARTIFACTS, ENTER, MOUNTED, SHIFT, TAB, Profile, Session, png_pixels, press, type_keys


def write_book(path: Path, title: str, words: int, created_at: str) -> None:
    manifest = {"format": 1, "id": str(uuid.uuid4()), "title": title, "schema": 3, "words": words,
                "writingDays": 12, "createdAt": created_at, "updatedAt": created_at}
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/x-tansel")
        archive.writestr("manifest.json", json.dumps(manifest))
        archive.writestr("book.loro", b"snapshot")


PANEL = """const box = document.querySelector('.pile-canvas').getBoundingClientRect();
return [box.left, box.top, box.width, box.height, devicePixelRatio];"""

WEBGL = """const canvas = document.createElement('canvas');
const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
return gl ? gl.getParameter(gl.VERSION) : null;"""


def pile_pixels(app: Session) -> dict:
    """How much of the middle of the pile panel is paper (brighter than its ground) and shadow."""
    left, top, width, height, ratio = app.execute(PANEL)
    shot_width, shot_height, rows = png_pixels(app.screenshot())
    scale = shot_width / app.execute("return innerWidth")
    x0, x1 = int((left + width * 0.3) * scale), int((left + width * 0.7) * scale)
    y0, y1 = int((top + height * 0.25) * scale), int((top + height * 0.75) * scale)
    paper = shadow = total = 0
    for y in range(max(0, y0), min(shot_height, y1), 2):
        row = rows[y]
        for x in range(max(0, x0), min(shot_width, x1), 2):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            total += 1
            if min(r, g, b) >= 250:
                paper += 1
            elif max(r, g, b) < 236:
                shadow += 1
    return {"paper": paper / total, "shadow": shadow / total}


def landed_pixels(app: Session) -> dict:
    """The pile's pixels once two looks in a row agree: its sheets have landed."""
    def settled():
        first, second = pile_pixels(app), pile_pixels(app)
        return second if second["paper"] > 0.3 and abs(first["paper"] - second["paper"]) < 0.02 else None
    return app.wait_until(settled, timeout=30)


class PileInTheWindowTest(unittest.TestCase):
    def test_the_chosen_rows_pile_is_drawn_and_a_created_book_keeps_its_pile(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        profile.library.mkdir(parents=True)
        write_book(profile.library / "The Long Rain.tansel", "The Long Rain", 120_000, "2024-03-04T10:00:00Z")
        with Session(profile=profile) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            version = app.execute(WEBGL)
            self.assertIsNotNone(version, "the web view offers no WebGL under Xvfb")
            app.wait_for("document.querySelector('.row.on .row-title')?.textContent === 'The Long Rain'")
            figures = "[...document.querySelectorAll('.pile-figure')].map((f) => f.innerText.replace(/\\s+/g, ' ').trim())"
            app.wait_for(f"{figures}.length === 3", timeout=10)
            self.assertEqual(app.execute(f"return {figures}"),
                             ["120,000 words", "12 writing days", "in March 2024 started"])
            # The settle takes well under a second; then the ream and its shadow stand in the middle.
            drawn = app.wait_until(lambda: (lambda p: p if p["paper"] > 0.3 and p["shadow"] > 0.005 else None)(
                pile_pixels(app)), timeout=20)
            (ARTIFACTS / "e2e-pile.png").write_bytes(app.screenshot())

            press(app, "n")
            app.wait_for("document.activeElement?.classList.contains('title-field')")
            type_keys(app, "Night Ferry")
            # The fresh sheet fell while the zone opened; typing does not make it fall again.
            typed = landed_pixels(app)
            press(app, ENTER)
            app.wait_for("document.querySelector('.row.on .row-title')?.textContent === 'Night Ferry'")
            created = pile_pixels(app)
            (ARTIFACTS / "e2e-pile-created.png").write_bytes(app.screenshot())
            self.assertGreater(created["paper"], 0.3)
            self.assertAlmostEqual(created["paper"], typed["paper"], delta=0.05)
            self.assertEqual(app.execute(f"return {figures}")[0], "0 words")
            self.assertEqual(app.execute("return document.querySelectorAll('.manuscript').length"), 0)
            # The one-sheet pile of the new book covers less than the ream did.
            self.assertLess(created["shadow"], drawn["shadow"] + 0.2)

            # The keyboard's focus on the import door swaps it in, as hovering does.
            width = "Math.round(document.querySelector('.import-door').getBoundingClientRect().width)"
            app.execute("document.querySelector('.create').focus()")
            press(app, TAB)
            app.wait_for("document.activeElement?.classList.contains('import-door')")
            # Once its width has settled, the door's tray keeps its size and its key cap is not cut.
            # The width's easing ends with a tail of fractions of a pixel: its transition's end is
            # waited for, not the rounded widths alone.
            pair = "Math.round(document.querySelector('.new-book-pair').getBoundingClientRect().width)"
            eased = "document.querySelector('.import-door').getAnimations().length === 0"
            app.wait_for(f"{width} > 100 && {width} === {pair} - 40 && {eased}")
            fit = app.execute("""
                const edge = (selector) => document.querySelector(selector).getBoundingClientRect();
                return [Math.round(edge('.import-door svg').width),
                        Math.ceil(edge('.import-door kbd').right - edge('.import-door').right)];""")
            (ARTIFACTS / "e2e-door.png").write_bytes(app.screenshot())
            self.assertEqual(fit[0], 14)
            self.assertLessEqual(fit[1], 0)
            app.key_chord(SHIFT, TAB)
            app.wait_for("document.activeElement?.classList.contains('create')")
            app.wait_for(f"{width} === 32")


if __name__ == "__main__":
    unittest.main()
