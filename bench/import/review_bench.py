#!/usr/bin/python3
"""The import review of novel-shaped manuscripts in the real program (WebKitGTK under Xvfb), against
pandoc converting the same file to Markdown, in the same run.

    /usr/bin/python3 bench/import/review_bench.py [rounds, default 2] [names...]

The manuscripts (3 parts, 30 chapters, scenes split by "* * *", a dialogue line for every
narrative paragraph or two, italic words here and there), written into bench/import/out once:
- docx-200k: 200,000 words in 20,000 paragraphs (python-docx, Debian's python3-docx);
- docx-100k: 100,000 words in 10,000 paragraphs;
- odt-200k and md-200k: the 200,000-word novel as an ODT and as Markdown;
- txt-1m: 1,000,000 words of plain text in 100,000 lines.

Each round and manuscript starts the program afresh, waits until its window is idle (its web
process's memory steady for two seconds: the library's pile of sheets is still falling and being
drawn for several seconds after the window shows, and grows the process by some 200 MB), and then
measures, in the page's clock, from the reading of the file by its path (as a drop on the window
starts it) through the card, the review's start, its preview drawn, to a real key press (Down)
handled and the frame after it painted; the card's shortest showing (450 ms) is part of it. A long
manuscript's review shows its opening while the rest of the preview is written: "whole" is the
time to the whole preview shown and painted (the same as the key's for the others). The
web process's resident memory is sampled every 20 ms; its peak is given above what it held just
before the import. Each line also gives the times to the card ready (read and analysed) and to the
review's preview built, and the longest the page went without a turn of its event loop while the
file was read and analysed (the window frozen). The baseline is `pandoc -f <format> -t markdown`
on the same file (its wall time), run just before the program in each round; the order of the
manuscripts turns each round.
Benchmarks are not tests: scripts/test does not run this. Needs scripts/build and pandoc.
"""

from __future__ import annotations

import json
import os
import random
import statistics
import subprocess
import sys
import threading
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
OUT = HERE / "out"
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from tansel_e2e import BINARY, MOUNTED, Session  # noqa: E402

# TANSEL_BENCH_BINARY=<path> measures another build of the program (one kept from before a change).
PROGRAM = Path(os.environ.get("TANSEL_BENCH_BINARY", BINARY))

DOWN = "\ue015"
VOCABULARY = (
    "the light of the harbour fell across water and stone while she waited for a word from the "
    "keeper who had not spoken since winter came down from the hills with its long grey evenings "
    "and nobody in the village asked why the lamp still burned each night above the rocks"
).split()


def novel(words: int, paragraphs: int, seed: int = 7) -> list:
    """The novel as (kind, runs): kind "part", "chapter", "break" or "text"; runs (text, italic)."""
    rng = random.Random(seed)
    per_paragraph = words / paragraphs
    blocks = []
    chapters = 30
    per_chapter = paragraphs // chapters
    for chapter in range(chapters):
        if chapter % 10 == 0:
            blocks.append(("part", [(f"Part {chapter // 10 + 1}", False)]))
        blocks.append(("chapter", [(f"Chapter {chapter + 1}", False)]))
        for index in range(per_chapter):
            if index > 0 and index % (per_chapter // 4) == 0:
                blocks.append(("break", [("* * *", False)]))
            dialogue = index % 3 == 1
            count = max(3, round(rng.gauss(per_paragraph * (0.6 if dialogue else 1.2), 2)))
            text = [rng.choice(VOCABULARY) for _ in range(count)]
            text[0] = text[0].capitalize()
            runs = []
            if rng.random() < 0.3:
                at = rng.randrange(1, count)
                runs = [(" ".join(text[:at]) + " ", False), (text[at], True), (" " + " ".join(text[at + 1:]) + ".", False)]
            else:
                runs = [(" ".join(text) + ".", False)]
            if dialogue:
                runs[0] = ("— " + runs[0][0], runs[0][1])
            blocks.append(("text", runs))
    return blocks


def write_docx(blocks: list, path: Path) -> None:
    from docx import Document
    from docx.enum.text import WD_ALIGN_PARAGRAPH

    doc = Document()
    doc.core_properties.title = "The Lamp Keeper"
    for kind, runs in blocks:
        if kind in ("part", "chapter"):
            doc.add_heading(runs[0][0], level=1 if kind == "part" else 2)
            continue
        paragraph = doc.add_paragraph()
        if kind == "break":
            paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
        for text, italic in runs:
            paragraph.add_run(text).italic = italic or None
    doc.save(path)


def escape(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def write_odt(blocks: list, path: Path) -> None:
    office = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
    text_ns = 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
    style_ns = 'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
    fo = 'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
    body = []
    for kind, runs in blocks:
        if kind in ("part", "chapter"):
            level = 1 if kind == "part" else 2
            body.append(f'<text:h text:outline-level="{level}">{escape(runs[0][0])}</text:h>')
            continue
        inner = "".join(f'<text:span text:style-name="I">{escape(t)}</text:span>' if italic else escape(t)
                        for t, italic in runs)
        style = ' text:style-name="Center"' if kind == "break" else ""
        body.append(f"<text:p{style}>{inner}</text:p>")
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {office} {text_ns} {style_ns} {fo} '
               'office:version="1.3"><office:automatic-styles>'
               '<style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>'
               '<style:style style:name="Center" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>'
               "</style:style></office:automatic-styles><office:body><office:text>"
               + "".join(body) + "</office:text></office:body></office:document-content>")
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
                "</manifest:manifest>")
    styles = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-styles {office} {style_ns} {fo} '
              'office:version="1.3"><office:styles/></office:document-styles>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        archive.writestr("content.xml", content)
        archive.writestr("styles.xml", styles)
        archive.writestr("META-INF/manifest.xml", manifest)


def write_markdown(blocks: list, path: Path) -> None:
    lines = []
    for kind, runs in blocks:
        if kind == "part":
            lines.append(f"# {runs[0][0]}")
        elif kind == "chapter":
            lines.append(f"## {runs[0][0]}")
        else:
            lines.append("".join(f"*{t}*" if italic else t for t, italic in runs))
    path.write_text("\n\n".join(lines) + "\n", encoding="utf-8")


def write_text(blocks: list, path: Path) -> None:
    path.write_text("\n".join("".join(t for t, _ in runs) for _, runs in blocks) + "\n", encoding="utf-8")


MANUSCRIPTS = {
    "docx-200k": ("docx", lambda: novel(200_000, 20_000), write_docx),
    "docx-100k": ("docx", lambda: novel(100_000, 10_000), write_docx),
    "odt-200k": ("odt", lambda: novel(200_000, 20_000), write_odt),
    "md-200k": ("md", lambda: novel(200_000, 20_000), write_markdown),
    "txt-1m": ("txt", lambda: novel(1_000_000, 100_000), write_text),
}
PANDOC_FORMAT = {"docx": "docx", "odt": "odt", "md": "markdown", "txt": None}


def manuscript(name: str) -> Path:
    extension, blocks, write = MANUSCRIPTS[name]
    path = OUT / f"{name}.{extension}"
    if not path.exists():
        OUT.mkdir(parents=True, exist_ok=True)
        write(blocks(), path)
    return path


def pandoc_seconds(path: Path, extension: str) -> float | None:
    source = PANDOC_FORMAT[extension]
    if source is None:
        return None
    began = time.perf_counter()
    subprocess.run(["pandoc", "-f", source, "-t", "markdown", "-o", os.devnull, str(path)], check=True)
    return time.perf_counter() - began


def rss_kib(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


class Sampler(threading.Thread):
    def __init__(self, pid: int):
        super().__init__(daemon=True)
        self.pid = pid
        self.peak = 0
        self.running = True

    def run(self) -> None:
        while self.running:
            self.peak = max(self.peak, rss_kib(self.pid))
            time.sleep(0.02)


def web_process(app: Session) -> int:
    for pid in app.program_pids(helpers=True):
        try:
            if "WebKitWebProcess" in os.readlink(f"/proc/{pid}/exe"):
                return pid
        except OSError:
            continue
    raise RuntimeError("no web process")


IMPORTS = "window.__tanselTest.app.imports"
START = f"""
const [path, done] = arguments;
(async () => {{
const imports = {IMPORTS};
const painted = () => new Promise((resolve) => requestAnimationFrame(() => {{
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve(performance.now());
  channel.port2.postMessage(0);
}}));
window.__benchKey = new Promise((resolve) => addEventListener('keydown', () => painted().then(resolve), {{ once: true, capture: true }}));
// The longest the page went without a turn of its event loop while the file was read and analysed.
let turn = performance.now(), frozen = 0, reading = true;
const probe = () => {{
  const now = performance.now();
  frozen = Math.max(frozen, now - turn);
  turn = now;
  if (reading) setTimeout(probe, 0);
}};
setTimeout(probe, 0);
const began = performance.now();
window.__benchBegan = began;
await imports.fromPath(path);
reading = false;
const ready = performance.now() - began;
const readingFrozen = Math.max(frozen, performance.now() - turn);
if (imports.phase !== 'ready') return done({{ refused: imports.error || imports.phase, ms: ready }});
await imports.review();
const built = performance.now() - began;
while (!(imports.reviewing?.book && document.querySelector('.manuscript .wyst-editor'))) await new Promise((r) => setTimeout(r, 5));
const drawn = await painted();
done({{ ready, reading_frozen: readingFrozen, built, drawn: drawn - began }});
}})();
"""
KEY = "const done = arguments[0]; window.__benchKey.then((at) => done(at - window.__benchBegan));"
# A long manuscript's review shows its opening while the rest of the preview is written: the time
# to the whole preview shown, its first frame painted.
WHOLE = f"""
const done = arguments[0];
(async () => {{
while ({IMPORTS}.reviewing?.book?.partial !== false) await new Promise((r) => setTimeout(r, 5));
requestAnimationFrame(() => {{
  const channel = new MessageChannel();
  channel.port1.onmessage = () => done(performance.now() - window.__benchBegan);
  channel.port2.postMessage(0);
}});
}})();
"""


def settled_rss_kib(pid: int, steady_s: float = 2.0, limit_s: float = 30.0) -> int:
    """The process's resident memory once it has moved less than 8 MB over `steady_s` seconds."""
    samples = [rss_kib(pid)]
    every = 0.25
    window = int(steady_s / every)
    for _ in range(int(limit_s / every)):
        time.sleep(every)
        samples.append(rss_kib(pid))
        recent = samples[-window - 1:]
        if len(recent) > window and max(recent) - min(recent) < 8 * 1024:
            break
    return samples[-1]


def measure_program(path: Path) -> dict:
    with Session(binary=PROGRAM) as app:
        app.wait_for(MOUNTED, timeout=30)
        app.wait_for("document.querySelector('.library-stage')", timeout=30)
        pid = web_process(app)
        before = settled_rss_kib(pid)
        sampler = Sampler(pid)
        sampler.start()
        app.command("POST", "/timeouts", {"script": 600_000})
        result = app.execute_async(START, str(path), timeout=600)
        if "drawn" in result:
            app.actions([{"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": DOWN},
                                                                       {"type": "keyUp", "value": DOWN}]}])
            result["key"] = app.execute_async(KEY, timeout=600)
            result["whole"] = app.execute_async(WHOLE, timeout=600)
        time.sleep(0.2)
        sampler.running = False
        sampler.join()
        result["memory_mb"] = (sampler.peak - before) / 1024
        result["before_mb"] = before / 1024
        return result


def main() -> None:
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    names = sys.argv[2:] or list(MANUSCRIPTS)
    print("load:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    paths = {name: manuscript(name) for name in names}
    rows: dict = {name: [] for name in names}
    for round_ in range(rounds):
        order = names if round_ % 2 == 0 else list(reversed(names))
        for name in order:
            extension = MANUSCRIPTS[name][0]
            baseline = pandoc_seconds(paths[name], extension)
            result = measure_program(paths[name])
            rows[name].append((baseline, result))
            print(json.dumps({"round": round_ + 1, "name": name, "pandoc_s": baseline, **result}), flush=True)
    print("\nmanuscript   pandoc (s)   review to key (s)   ratio   whole preview (s)   web process peak above before (MB)")
    for name in names:
        baselines = [b for b, _ in rows[name] if b is not None]
        keys = [r.get("key", r.get("ms", 0)) / 1000 for _, r in rows[name]]
        memory = [r["memory_mb"] for _, r in rows[name]]
        base = statistics.median(baselines) if baselines else None
        review = statistics.median(keys)
        whole = statistics.median(r.get("whole", r.get("ms", 0)) / 1000 for _, r in rows[name])
        ratio = f"{review / base:.2f}" if base else "-"
        refused = {r["refused"] for _, r in rows[name] if "refused" in r}
        note = f"  refused: {', '.join(sorted(refused))}" if refused else ""
        print(f"{name:12} {base if base is None else round(base, 2)!s:>10}   {review:>17.2f}   {ratio:>5}   {whole:>17.2f}   "
              f"{statistics.median(memory):>8.0f} (max {max(memory):.0f}){note}")
    print("load:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())


if __name__ == "__main__":
    main()
