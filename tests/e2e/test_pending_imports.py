"""The library's import card and the pending imports, in the real window: a reading shown while it
lasts, then ready or refused; cancelling it; a review autosaved into its pending file, listed
after a crash, resumed, abandoned and undone byte for byte, and turned into a book."""

import json
import os
import signal
import struct
import tempfile
import unittest
from pathlib import Path

from tansel_e2e import (BACKSPACE, CONTROL, DOWN, ENTER, ESCAPE, MOUNTED, Profile, Session,
                        click_close, press, type_keys)

IMPORTS = "window.__tanselTest.app.imports"
# The preview's first paragraph, in document order (its places hold the text).
FIRST_TEXT = """const firstText = (engine) => {
  const walk = (blocks) => {
    for (const block of blocks) {
      if (block.type === 'paragraph' && block.textBehavior) return block.textBehavior;
      const inner = walk(block.children ?? []);
      if (inner) return inner;
    }
  };
  return walk(engine.children);
};"""
LIBRARY = "window.__tanselTest.app.library"
CARD = "document.querySelector('.import-card')"

PROSE = "The harbour was quiet and the boats lay still under a low grey sky that promised rain before noon."


def novel_with_a_summary() -> str:
    """A prologue and twelve chapters holding 200 lines of dialogue and 30 scene breaks."""
    blocks = ["# Prologue", PROSE]
    for chapter in range(12):
        blocks.append(f"# Chapter {chapter + 1}")
        lines = 17 if chapter < 8 else 16
        breaks = 3 if chapter < 6 else 2
        for line in range(lines):
            blocks.append(f"— Line {line} of chapter {chapter + 1}, she said.")
            if line < breaks:
                blocks += ["* * *", PROSE]
    return "\n\n".join(blocks)


def novel_with_two_doubts() -> str:
    """Three chapters, two of whose headings the analysis is not sure of."""
    def chapter(title: str) -> list:
        return [title] + [PROSE] * 12
    return "\n\n".join(chapter("Chapter One") + chapter("The Storm") + chapter("Chapter Three"))


def read_path(app: Session, path: Path) -> None:
    """Starts the reading of a file through the imports store, as a drop on the window does."""
    app.execute(f"{IMPORTS}.fromPath(arguments[0]); return true;", str(path))


def start_review(app: Session, path: Path, timeout: float = 30) -> None:
    """Reads the file as a drop does and, its card ready, starts the review as Enter does."""
    read_path(app, path)
    app.wait_for(f"{CARD}?.dataset.phase === 'ready'", timeout=timeout)
    app.execute("document.querySelector('.library-stage').focus()")
    press(app, ENTER)


def card_state(app: Session) -> list:
    return app.execute(f"""
        const card = {CARD};
        return card && [card.dataset.phase, card.querySelector('.import-name')?.textContent,
                        card.querySelector('.import-format')?.textContent ?? '',
                        card.querySelector('.import-line')?.textContent ?? ''];""")


def make_book(app: Session, title: str) -> str:
    return app.execute_async(f"""
        const [title, done] = arguments;
        {LIBRARY}.create(title).then((entry) => done(entry.id), (e) => done(String(e)));""", title)


class ImportCardTest(unittest.TestCase):
    def test_the_card_follows_a_reading_to_its_end_and_is_cancelled_by_escape_another_row_or_a_newer_reading(self):
        folder = Path(tempfile.mkdtemp(prefix="tansel-manuscripts-"))
        self.addCleanup(lambda: [p.unlink() for p in folder.iterdir()] and folder.rmdir())
        novel = folder / "Salt Road.md"
        novel.write_text(novel_with_a_summary(), encoding="utf-8")
        pdf = folder / "scan.pdf"
        pdf.write_bytes(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n")
        other = folder / "Other.txt"
        other.write_text(PROSE, encoding="utf-8")

        with Session() as app:
            app.wait_for(MOUNTED, timeout=20)
            make_book(app, "Harbour")
            app.wait_for("!!document.querySelector('.row[data-row=\"1\"]')")

            # The card says it reads as long as the store reads, and for 450 ms at least: each
            # text the card shows is noted with the time it came.
            shown = app.execute_async(f"""
                const [path, done] = arguments;
                const began = performance.now();
                const shown = [];
                const note = () => {{
                  const text = {CARD}?.querySelector('.import-line')?.textContent;
                  if (text && text !== shown.at(-1)?.[1]) shown.push([performance.now() - began, text]);
                }};
                const watch = new MutationObserver(note);
                watch.observe(document.body, {{ subtree: true, childList: true, characterData: true }});
                {IMPORTS}.fromPath(path).then(() => setTimeout(() => {{ watch.disconnect(); note(); done(shown); }}, 50));
                """, str(novel))
            self.assertEqual([text for _, text in shown], [
                "Tansel is reading the manuscript",
                "A prologue and twelve chapters. 200 lines of dialogue, 30 scene breaks."])
            self.assertGreaterEqual(shown[1][0], 450)
            app.wait_for(f"{CARD}?.dataset.phase === 'ready'")
            self.assertEqual(card_state(app), [
                "ready", "Salt Road.md", "Markdown",
                "A prologue and twelve chapters. 200 lines of dialogue, 30 scene breaks."])
            self.assertEqual(app.execute("return document.querySelector('.import-card .title-field').value"),
                             "Salt Road")
            self.assertTrue(app.execute("return !!document.querySelector('.import-card .import-review')"))

            press(app, ESCAPE)
            app.wait_for(f"{IMPORTS}.phase === 'idle' && !{CARD}")

            # A refusal shows its text and a way to another file.
            read_path(app, pdf)
            app.wait_for(f"{CARD}?.dataset.phase === 'refused'")
            self.assertEqual(card_state(app), [
                "refused", "scan.pdf", "PDF",
                "A PDF keeps neither the chapters nor the italics of a book. "
                "Open the original file instead and save it as .docx."])
            self.assertTrue(app.execute("return !!document.querySelector('.import-card .import-another')"))

            # Another row of the list ends the import.
            press(app, DOWN)
            app.wait_for(f"{IMPORTS}.phase === 'idle' && !{CARD}")
            app.wait_for("document.querySelector('.row.on')?.dataset.row === '1'")

            # A second drop while the first is read: only the second is shown, then and after.
            names = app.execute_async(f"""
                const [first, second, done] = arguments;
                const imports = {IMPORTS};
                const readings = [imports.fromPath(first), imports.fromPath(second)];
                const shown = [];
                requestAnimationFrame(() => shown.push({CARD}?.querySelector('.import-name')?.textContent));
                Promise.all(readings).then(() => requestAnimationFrame(() => {{
                  shown.push({CARD}?.querySelector('.import-name')?.textContent);
                  done([...shown, imports.title]);
                }}));""", str(novel), str(other))
            self.assertEqual(names, ["Other.txt", "Other.txt", "Other"])

            # Cancelled while it reads: the late answer leaves the store idle.
            after = app.execute_async(f"""
                const [path, done] = arguments;
                const imports = {IMPORTS};
                const reading = imports.fromPath(path);
                imports.cancel();
                reading.then(() => done([imports.phase, imports.id, !!{CARD}]));""", str(novel))
            self.assertEqual(after, ["idle", "", False])

            # A paste names no title: checking the plan asks for one first.
            app.execute(
                "const data = new DataTransfer(); data.setData('text/plain', arguments[0]);"
                "document.querySelector('.library-stage').dispatchEvent("
                "new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));",
                PROSE)
            app.wait_for(f"{CARD}?.dataset.phase === 'ready'")
            self.assertEqual(card_state(app)[:3], ["ready", "Pasted text", "Pasted"])
            app.execute("document.querySelector('.library-stage').focus()")
            press(app, ENTER)
            app.wait_for("document.activeElement === document.querySelector('.import-card .title-field')")
            self.assertIsNone(app.execute(f"return {IMPORTS}.reviewing"))
            type_keys(app, "Grey Harbour\n")
            app.wait_for(f"!!{IMPORTS}.reviewing && {IMPORTS}.title === 'Grey Harbour'", timeout=20)


PENDING_ROW = "document.querySelector('.row[data-kind=\"pending\"]')"


class PendingImportTest(unittest.TestCase):
    def pending_files(self, profile: Profile) -> list:
        folder = profile.data_folder / "pending-imports"
        return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

    def test_a_review_survives_a_crash_and_is_resumed_abandoned_undone_and_made_a_book(self):
        profile = Profile()
        self.addCleanup(profile.cleanup)
        manuscript = profile.root / "The Storm.txt"
        manuscript.write_text(novel_with_two_doubts(), encoding="utf-8")

        app = Session(profile=profile)
        try:
            app.wait_for(MOUNTED, timeout=20)
            make_book(app, "Older book")
            read_path(app, manuscript)
            app.wait_for(f"{CARD}?.dataset.phase === 'ready'")
            app.execute("document.querySelector('.library-stage').focus()")
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing?.book && !!document.querySelector('.manuscript .wyst-editor')",
                         timeout=20)
            import_id = app.execute(f"return {IMPORTS}.id")

            # One answer and one drawer, saved; then ten quick edits of the preview: one save, after
            # the last. (Their own save is waited for, so that it cannot land among the edits.)
            saved_at = f"({LIBRARY}.pending[0]?.updatedAt ?? '')"
            before = app.execute(f"return {saved_at}")
            app.execute(f"{IMPORTS}.reviewing.agree('chapter:0');"
                        "document.querySelector('.review-drawers [data-drawer=\"aside\"]').click();")
            app.wait_for(f"{saved_at} !== {json.dumps(before)}", timeout=15)
            last_edit, saves = app.execute_async(f"""
                const done = arguments[0];
                const engine = {IMPORTS}.reviewing.book.engine;
                {FIRST_TEXT}
                const saves = [];
                let seen = {saved_at};
                const watch = setInterval(() => {{
                  const at = {LIBRARY}.pending[0]?.updatedAt ?? '';
                  if (at !== seen) {{ seen = at; saves.push(performance.now()); }}
                }}, 10);
                let last = 0;
                const edit = async (n) => {{
                  // Taken before the change: the save's pause starts at the change, which the commit
                  // announces before its promise settles.
                  last = performance.now();
                  firstText(engine).insert(0, 'x');
                  await engine.transact(() => undefined);
                  if (n < 9) setTimeout(() => edit(n + 1), 80);
                  else setTimeout(() => {{ clearInterval(watch); done([last, saves]); }}, 2600);
                }};
                edit(0);""", timeout=30)
            self.assertEqual(len(saves), 1, saves)
            self.assertGreaterEqual(saves[0] - last_edit, 1200)
            self.assertEqual(self.pending_files(profile), [f"{import_id}.pending"])
            make_book(app, "Newer book")
        finally:
            # A crash: the program is killed in the middle of the review.
            for pid in app.program_pids():
                os.kill(pid, signal.SIGKILL)
            app.close()

        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            app.wait_for(f"!!{PENDING_ROW}")
            rows = app.execute("return [...document.querySelectorAll('.row')].map((row) => "
                               "[row.querySelector('.row-title').textContent, row.querySelector('.status').textContent])")
            self.assertEqual([title for title, _ in rows], ["Newer book", "The Storm", "Older book"])
            self.assertEqual(rows[1][1], "import in progress · 1 point to check")

            press(app, DOWN)
            app.wait_for(f"{PENDING_ROW}.classList.contains('on')")
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing", timeout=20)
            kept = app.execute(f"""const r = {IMPORTS}.reviewing;
                return [[...r.answered], r.drawer, r.book.edited, {IMPORTS}.id, {IMPORTS}.title, r.points.length];""")
            self.assertEqual(kept, [["chapter:0"], "aside", True, import_id, "The Storm", 1])
            self.assertTrue(app.execute(
                "return document.querySelector('.review-drawers [data-drawer=\"aside\"]').getAttribute('aria-expanded')"
                " === 'true'"))

            # Left for later, then abandoned from the library and brought back by the undo.
            app.execute(f"{IMPORTS}.reviewing.later()")
            app.wait_for(f"!{IMPORTS}.reviewing && !!{PENDING_ROW}", timeout=20)
            stored = (profile.data_folder / "pending-imports" / f"{import_id}.pending").read_bytes()
            app.wait_for(f"{PENDING_ROW}.classList.contains('on')")
            app.execute("document.querySelector('.library-stage').focus()")
            press(app, BACKSPACE)
            app.wait_for(f"!{PENDING_ROW} && document.querySelector('.toast.undo')?.textContent"
                         ".includes('Import of “The Storm” abandoned')")
            self.assertEqual(self.pending_files(profile), [])
            app.key_chord(CONTROL, "z")
            app.wait_for(f"{PENDING_ROW}?.classList.contains('on')", timeout=10)
            self.assertEqual((profile.data_folder / "pending-imports" / f"{import_id}.pending").read_bytes(), stored)

            # Closed during the review, long before its autosave: the close saves it.
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing", timeout=20)
            app.execute(f"""const engine = {IMPORTS}.reviewing.book.engine;
                {FIRST_TEXT}
                firstText(engine).insert(0, 'Closed. ');
                engine.transact(() => undefined);""")
            click_close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0)

        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            app.wait_for(f"{PENDING_ROW}?.classList.contains('on')")
            press(app, ENTER)
            app.wait_for(f"!!{IMPORTS}.reviewing", timeout=20)
            self.assertTrue(app.execute(f"""{FIRST_TEXT}
                return firstText({IMPORTS}.reviewing.book.engine).text.startsWith('Closed. x');"""))

            # Creating the book drops the pending file and its row.
            app.execute(f"{IMPORTS}.reviewing.createNow()")
            app.wait_for(f"!{IMPORTS}.reviewing && {LIBRARY}.open?.entry.manifest.title === 'The Storm'", timeout=20)
            self.assertEqual(self.pending_files(profile), [])
            self.assertEqual(app.execute(f"return {LIBRARY}.pending.length"), 0)

            # A saved state of a version this front end does not know is refused; the store stays idle.
            meta = json.dumps({"version": 2, "id": "later-version", "title": "Future", "updatedAt": "2030-01-01T00:00:00.000Z"})
            body = struct.pack("<I", len(meta)) + meta.encode() + struct.pack("<I", 2) + b"{}"
            (profile.data_folder / "pending-imports" / "later-version.pending").write_bytes(body)
            refused = app.execute_async(f"""
                const done = arguments[0];
                {IMPORTS}.resume('later-version').then(() => done('resumed'), (e) => done([String(e.message), {IMPORTS}.phase, !!{IMPORTS}.reviewing]));""")
            self.assertEqual(refused, ["pending import: version 2 is not known", "idle", False])


if __name__ == "__main__":
    unittest.main()
