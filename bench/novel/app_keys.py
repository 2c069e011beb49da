#!/usr/bin/python3
"""Keystroke to painted frame in the real program: the novel of ui/bench/novel (3 parts,
30 chapters, 123 scenes, 200,000 words) resumed from the library and typed into, against two
baselines in the same window in the same run, each a plain page of its own: a bare contenteditable
holding the same text, and the floor, a bare contenteditable holding the middle paragraph alone.

    /usr/bin/python3 bench/novel/app_keys.py [keys, default 200] [rounds, default 2]

Needs a built program (scripts/build), Node with ui/node_modules (novel_book.mjs makes the book's
bytes with the front end's modules) and Debian's python3 with nothing beyond its standard library.
Benchmarks are not tests: scripts/test does not run this. Each round starts the program twice in a
fresh home folder under its own Xvfb with WebKitWebDriver (tests/e2e/tansel_e2e.py), the spell
checker as the program sets it: once to make the book through the program's `book_create`, once to
measure. That second start resumes the book with a click on the library row's "Resume" and reports
the time from the click to the book editable (the caret back in the focused editor, the frame after
it painted), and to every place drawn. Then it types 20 warm-up keys and `keys` measured keys one
at a time where the caret came back, in the middle paragraph, each timed in the page by
ui/bench/wyst2/document.ts `measure` (its own source, injected): key to painted frame (a message
posted from the next animation frame's callback has run), and beside it key to that animation frame.
The baselines: the window goes to a page of the program's own address that holds nothing (its "not
found" answer), and a script writes there a plain page: no style sheet of the program's (only the
font faces of the book's face, taken from the library page in a start of its own), no frame,
one contenteditable in the book view's column width, face, size and leading, the editor's
`spellcheck`; typed the same way at the same place. Rounds alternate the order:
the book first, then the baselines (once the book is saved); or the baselines first, the window
leaving the library page before it has mounted, then the library page again and the book. The web
process's memory (resident set) is read after the book's keys in the rounds that type the book
first, and after the bare page's keys in the others, each in a web process that held nothing else
before. It prints median, p99 and max of every side, their
ratios to both baselines, with `uptime` before and after, and beside each side the web process's
processor time per measured key by kind of thread (the page's own thread, the compositor and its
painting workers, the GL driver's threads, the others), read from /proc: where a key's work goes
when the painted frame alone cannot tell.
TANSEL_BENCH_SHOTS=<folder> keeps a screenshot of each side after its keys, to compare the looks.
TANSEL_BENCH_JOURNAL=<stretches> gives the book's writing session that many closed stretches of
writing before its keys (forty a day, the days before today), as the journals of a book written on
for a year or more hold: put into the open session's lists as a journal read at the opening is.
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
import tempfile
from contextlib import contextmanager
from pathlib import Path
from typing import Iterator

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from tansel_e2e import MOUNTED, Profile, Session, press  # noqa: E402

WARM_UP = 20
FRAME_60HZ = 1000 / 60
LETTERS = "abcdefghijklmnopqrstuvwxyz "
EDITOR_ROOT = ".manuscript [data-wyst-root]"

# What a paragraph is drawn with, compared between the two sides: `element` in scope.
LOOK = """({ font: getComputedStyle(element).fontFamily, size: getComputedStyle(element).fontSize,
  leading: getComputedStyle(element).lineHeight,
  width: Math.round(element.getBoundingClientRect().width) })"""

# Before the click: notes the click's time, then the first painted frame with the caret in the
# focused editor.
WATCH_OPENING = """
const root = arguments[0];
const state = (window.__benchOpen = {});
const painted = (then) => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = then;
  channel.port2.postMessage(null);
});
const editable = () => {
  const editor = document.querySelector(root);
  const selection = document.getSelection();
  return !!editor && document.activeElement === editor && selection.rangeCount > 0
    && editor.contains(selection.anchorNode);
};
const watch = () => requestAnimationFrame(() => editable()
  ? painted(() => { state.editable = performance.now() - state.start; })
  : watch());
window.addEventListener("click", (event) => { state.start = event.timeStamp; watch(); },
                        { capture: true, once: true });
"""

# Once editable: waits for the far places to be drawn (when the book draws them late) and answers
# that time with where the caret is: its block's text, its offset there, the editor's spellcheck.
OPENED = f"""
const [root, done] = arguments;
const drawing = window.__tanselTest?.app.library.open?.engine?.systems?.get?.("place-drawing");
Promise.resolve(drawing?.done).then(() => {{
  const drawn = performance.now() - window.__benchOpen.start;
  const editor = document.querySelector(root);
  const selection = document.getSelection();
  const block = selection.anchorNode.parentElement.closest("[data-block-id]");
  const before = document.createRange();
  before.setStart(block, 0);
  before.setEnd(selection.anchorNode, selection.anchorOffset);
  const element = block;
  done({{ editable: window.__benchOpen.editable, drawn, text: block.textContent,
         type: block.dataset.blockType, offset: before.toString().length,
         spellcheck: editor.getAttribute("spellcheck"), look: {LOOK} }});
}});
"""

# Whether a save is under way, noted at each key, beside the samples.
NOTE_SAVING = """
window.benchDuringSave = [];
window.addEventListener("keydown", () => window.benchDuringSave.push(
  document.querySelector(".save-status")?.dataset.status === "saving"), true);
"""

# On the library page: the font faces of the family named, their sources made absolute, for the
# plain pages.
FONT_FACES = """
const [family] = arguments;
const faces = [];
for (const sheet of document.styleSheets) {
  for (const rule of sheet.cssRules) {
    if (!(rule instanceof CSSFontFaceRule)) continue;
    if (rule.style.getPropertyValue("font-family").replace(/["']/g, "") !== family) continue;
    const base = sheet.href ?? location.href;
    faces.push(rule.cssText.replace(/url\\(["']?([^"')]+)["']?\\)/g,
                                    (_, url) => `url("${new URL(url, base).href}")`));
  }
}
return faces.join("\\n");
"""

# On the program's "not found" page: a plain page of its own (no style sheet of the program's but
# the font faces of the book's face), one bare contenteditable holding the lines (titles as
# headings, paragraphs), the caret at `offset` in the
# paragraph `middle`, shown. Answers once the fonts are loaded, with that paragraph's text and look.
PLAIN_PAGE = f"""
const [lines, middle, offset, look, faces, spellcheck, done] = arguments;
document.documentElement.innerHTML = "<head><meta charset='utf-8'><title>bare</title></head><body></body>";
const style = document.createElement("style");
style.textContent = faces + "\\nbody {{ margin: 0 }} p {{ margin: 0 }}"
  + " h1, h2, h3 {{ font-size: 36px; font-weight: 400; line-height: 1.2; margin: 120px 0 56px }}";
document.head.append(style);
const root = document.createElement("div");
root.contentEditable = "true";
root.setAttribute("spellcheck", spellcheck);
root.style.cssText = `white-space: pre-wrap; overflow-wrap: break-word; outline: none;
  width: ${{look.width}}; margin: 128px auto 45vh; font-family: ${{look.font}};
  font-size: ${{look.size}}; line-height: ${{look.leading}}`;
const paragraphs = [];
for (const [level, text] of lines) {{
  const element = document.createElement(level === 0 ? "p" : `h${{level}}`);
  element.textContent = text;
  root.append(element);
  if (level === 0) paragraphs.push(element);
}}
document.body.append(root);
document.fonts.load(`${{look.size}} ${{look.font}}`).then(() => requestAnimationFrame(() => {{
  const paragraph = paragraphs[middle];
  root.focus({{ preventScroll: true }});
  document.getSelection().collapse(paragraph.firstChild, offset);
  paragraph.scrollIntoView({{ block: "center" }});
  const element = paragraph;
  done({{ text: paragraph.textContent, look: {LOOK} }});
}}));
"""

PLAIN_ADDRESS = "app://localhost/bench-plain-page"
LIBRARY_ADDRESS = "app://localhost/index.html"


def make_inputs(folder: Path) -> tuple[bytes, dict]:
    """The book_create body and the page's data, made by the front end's modules."""
    subprocess.run(["node", str(HERE / "novel_book.mjs"), str(folder)], check=True)
    return (folder / "book.body").read_bytes(), json.loads((folder / "page.json").read_text())


@contextmanager
def program_with_book(body: bytes, library: bool = True) -> Iterator[Session]:
    """The program started on a fresh library holding the book its own `book_create` made, its
    library page mounted; the home folder is removed afterwards. With `library` false the window
    leaves for the program's plain page at once, before the library has mounted: a library page
    shown first leaves its memory in the web process (its pile's drawing, some 200 MB with a
    software GL driver), which a baseline's memory must not hold."""
    profile = Profile()
    try:
        make_book(profile, body)
        with Session(profile=profile) as app:
            if library:
                app.wait_loaded()
                app.wait_for(MOUNTED, timeout=30)
            else:
                app.navigate(PLAIN_ADDRESS)
            yield app
    finally:
        profile.cleanup()


def library_faces(body: bytes, family: str) -> str:
    """The font faces of the book's face, as the library page's style sheets give them."""
    with program_with_book(body) as app:
        faces = app.execute(FONT_FACES, family)
    if not faces:
        raise RuntimeError("the library page has no font face of the book's face")
    return faces


def make_book(profile: Profile, body: bytes) -> None:
    """Makes the book in the profile's library as the program makes one: its own command."""
    with Session(profile=profile) as app:
        app.wait_loaded()
        app.wait_for(MOUNTED, timeout=30)
        app.invoke("book_create", body=body)


def type_measured(app: Session, keys: int) -> dict:
    """Types the warm-up and measured keys one at a time, each waited for until painted, and
    notes the web process's processor time over the measured keys, by kind of thread."""
    def press_settled(i: int) -> None:
        press(app, LETTERS[i % len(LETTERS)])
        app.execute_async("const done = arguments[0]; window.benchSettled().then(() => done());")

    for i in range(WARM_UP):
        press_settled(i)
    before = web_process_threads(app)
    for i in range(WARM_UP, WARM_UP + keys):
        press_settled(i)
    cpu = cpu_per_key(before, web_process_threads(app), keys)
    painted, frames, scripted, saving = app.execute(
        "return [window.benchSamples, window.benchFrames, window.benchScripted,"
        " window.benchDuringSave || []];")
    if len(painted) != WARM_UP + keys:
        raise RuntimeError(f"{len(painted)} keys measured of {WARM_UP + keys}")
    return {"painted": painted[WARM_UP:], "frame": frames[WARM_UP:],
            "scripted": scripted[WARM_UP:], "saving": saving[WARM_UP:], "cpu": [cpu]}


# The web process's threads by what they do: the page's own thread (scripts, style, layout and
# the recording of paint), the compositor and the painting workers, and the GL driver's threads,
# which with a software driver (Mesa's llvmpipe under Xvfb) rasterise and composite every frame.
THREAD_KINDS = (("compositor", ("Compositor", "Skia")), ("GL driver", ("llvmpipe", "softpipe")))


def thread_kind(pid: int, tid: int, name: str) -> str:
    if tid == pid:
        return "page thread"
    for kind, marks in THREAD_KINDS:
        if any(mark in name for mark in marks):
            return kind
    return "other"


def web_process_threads(app: Session) -> dict:
    """Processor time (clock ticks) of every thread of the session's web content processes."""
    ticks = {}
    for pid in web_process_pids(app):
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                stat = (task / "stat").read_text()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()
            ticks[(pid, int(task.name), name)] = int(fields[11]) + int(fields[12])
    return ticks


def cpu_per_key(before: dict, after: dict, keys: int) -> dict:
    """Milliseconds of processor time per key, by kind of thread."""
    per_tick = 1000 / os.sysconf("SC_CLK_TCK")
    kinds: dict = {}
    for (pid, tid, name), ticks in after.items():
        kind = thread_kind(pid, tid, name)
        kinds[kind] = kinds.get(kind, 0) + (ticks - before.get((pid, tid, name), 0)) * per_tick / keys
    return kinds


def keep_screenshot(app: Session, name: str) -> None:
    folder = os.environ.get("TANSEL_BENCH_SHOTS")
    if folder:
        Path(folder).mkdir(parents=True, exist_ok=True)
        (Path(folder) / f"{name}.png").write_bytes(app.screenshot())


def typed_text(keys: int) -> str:
    return "".join(LETTERS[i % len(LETTERS)] for i in range(WARM_UP + keys))


def check_typed(app: Session, script: str, expected: str, side: str) -> None:
    """The keys all landed where the caret was: the paragraph's text is as typed."""
    text = app.execute(script)
    if text != expected:
        raise RuntimeError(f"the {side}'s paragraph is not as typed: {text[:100]!r}")


def web_process_pids(app: Session) -> list:
    pids = []
    for pid in app.program_pids(helpers=True):
        try:
            if Path(os.readlink(f"/proc/{pid}/exe")).name == "WebKitWebProcess":
                pids.append(pid)
        except OSError:
            continue
    return pids


def web_process_memory(app: Session) -> int:
    """The resident set of the session's web content processes, in bytes."""
    total = 0
    for pid in web_process_pids(app):
        try:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            continue
    return total


# A writing journal of long use: `arguments[0]` stretches of five minutes, forty a day.
LONG_JOURNAL = """
const session = window.__tanselTest.app.library.open.session;
const first = Date.now() - Math.ceil(arguments[0] / 40 + 1) * 86400000;
for (let i = 0; i < arguments[0]; i++) {
  const from = first + Math.floor(i / 40) * 86400000 + (i % 40) * 600000;
  session.lists[0].push({ v: 1, k: "stretch", from, to: from + 300000, offset: 0, written: 40,
    pasted: 0, removed: 2, ms: 200000 });
}
session.refresh();
"""


def resume_book(app: Session, middle_text: str) -> dict:
    """Clicks the library row's "Resume" and answers the opening's figures once every place is
    drawn; the caret must be back in the middle paragraph."""
    app.wait_for("!!document.querySelector('.row.on .row-hint')", timeout=30)
    app.execute(WATCH_OPENING, EDITOR_ROOT)
    app.click(app.find(".row.on .row-hint"))
    app.wait_for("window.__benchOpen.editable !== undefined", timeout=120)
    opened = app.execute_async(OPENED, EDITOR_ROOT, timeout=120)
    if opened["type"] != "paragraph" or opened["text"] != middle_text:
        raise RuntimeError(f"the caret came back in another block: {opened['text'][:100]!r}")
    return opened


def book_side(app: Session, page: dict, keys: int, expected: str) -> dict:
    app.execute(f"({page['measure']})(document.querySelector({json.dumps(EDITOR_ROOT)}));"
                + NOTE_SAVING)
    samples = type_measured(app, keys)
    keep_screenshot(app, "book")
    check_typed(app, "return document.getSelection().anchorNode.parentElement"
                     ".closest('[data-block-id]').textContent;", expected, "book")
    return samples


def plain_side(app: Session, page: dict, faces: str, lines: list, middle: int, offset: int,
               spellcheck: str, expected: str, name: str) -> dict:
    """One plain page in the window, typed into at `offset` of its paragraph `middle`."""
    app.navigate(PLAIN_ADDRESS)
    shown = app.execute_async(PLAIN_PAGE, lines, middle, offset, page["look"], faces, spellcheck,
                              timeout=60)
    app.execute(f"({page['measure']})(document.querySelector('[contenteditable]'));")
    samples = type_measured(app, keys_of(page))
    samples["look"] = shown["look"]
    keep_screenshot(app, name)
    check_typed(app, f"return document.querySelectorAll('[contenteditable] p')[{middle}]"
                     ".textContent;", expected, name)
    return samples


def keys_of(page: dict) -> int:
    return page["keys"]


def middle_text_of(page: dict) -> str:
    return [text for level, text in page["lines"] if level == 0][page["middle"]]


def baselines(app: Session, page: dict, faces: str, offset: int, spellcheck: str,
              expected: str) -> dict:
    """The bare page of the whole text, then the floor: the middle paragraph alone."""
    bare = plain_side(app, page, faces, page["lines"], page["middle"], offset, spellcheck,
                      expected, "bare")
    memory = web_process_memory(app)
    floor = plain_side(app, page, faces, [[0, middle_text_of(page)]], 0, offset, spellcheck,
                       expected, "floor")
    return {"bare": bare, "floor": floor, "bare_memory": memory}


def one_round(body: bytes, page: dict, faces: str, baselines_first: bool) -> dict:
    """One fresh library: the book made, resumed and typed into, and the baselines, in the
    round's order."""
    middle_text = middle_text_of(page)
    # Where the book stores the caret: the start of the middle paragraph.
    offset = 0
    expected = middle_text[:offset] + typed_text(keys_of(page)) + middle_text[offset:]
    with program_with_book(body, library=not baselines_first) as app:
        result: dict = {}
        if baselines_first:
            result.update(baselines(app, page, faces, offset, "true", expected))
            app.navigate(LIBRARY_ADDRESS)
            app.wait_for(MOUNTED, timeout=30)
        opened = resume_book(app, middle_text)
        if opened["offset"] != offset:
            raise RuntimeError(f"the caret came back at {opened['offset']}, not {offset}")
        result["opened"] = opened
        if os.environ.get("TANSEL_BENCH_JOURNAL"):
            app.execute(LONG_JOURNAL, int(os.environ["TANSEL_BENCH_JOURNAL"]))
        result["book"] = book_side(app, page, keys_of(page), expected)
        if not baselines_first:
            result["book_memory"] = web_process_memory(app)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'",
                         timeout=60)
            result.update(baselines(app, page, faces, offset, opened["spellcheck"], expected))
        elif opened["spellcheck"] != "true":
            raise RuntimeError(f"the editor's spellcheck is {opened['spellcheck']}")
        for name in ("bare", "floor"):
            if result[name]["look"] != opened["look"]:
                raise RuntimeError(f"the {name} paragraph is drawn as {result[name]['look']}, "
                                   f"the book's as {opened['look']}")
        return result


def quantile(values: list, q: float) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def figures(samples: list) -> dict:
    return {"min": min(samples), "median": quantile(samples, 0.5), "p99": quantile(samples, 0.99),
            "max": max(samples)}


def ms(value: float) -> str:
    return f"{value:.1f}"


def uptime() -> str:
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


SIDE_LABELS = {"floor": "floor (plain page, middle paragraph):",
               "bare": "bare (plain page, whole text):",
               "book": "book view:"}


def print_figures(sides: dict, indent: str) -> None:
    """Min, median, p99 and max of each side, painted frame and next animation frame, the keys
    typed during a save, and the ratios to both baselines."""
    width = max(len(label) for label in SIDE_LABELS.values())
    for name, label in SIDE_LABELS.items():
        painted, frame = figures(sides[name]["painted"]), figures(sides[name]["frame"])
        line = (f"painted min/median/p99/max {ms(painted['min'])} / {ms(painted['median'])} / "
                f"{ms(painted['p99'])} / {ms(painted['max'])} ms; next animation frame median "
                f"{ms(frame['median'])}, p99 {ms(frame['p99'])}; key to DOM change median "
                f"{ms(quantile(sides[name]['scripted'], 0.5))}")
        during = [f for f, saving in zip(sides[name]["painted"], sides[name].get("saving", []))
                  if saving]
        if during:
            line += f"; {len(during)} keys during a save, longest {ms(max(during))}"
        print(f"{indent}{label:<{width}} {line}")
        cpu = sides[name].get("cpu", [])
        if cpu:
            kinds = sorted({kind for round_cpu in cpu for kind in round_cpu})
            spent = ", ".join(f"{kind} {sum(c.get(kind, 0) for c in cpu) / len(cpu):.1f}"
                              for kind in kinds)
            print(f"{indent}{'':<{width}} web process processor time per key (ms): {spent}")
    book = figures(sides["book"]["painted"])
    for name in ("floor", "bare"):
        base = figures(sides[name]["painted"])
        print(f"{indent}book / {name}: painted median {book['median'] / base['median']:.2f}x, "
              f"p99 {book['p99'] / base['p99']:.2f}x", flush=True)


def main() -> None:
    keys = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    print(f"uptime before: {uptime()}", flush=True)
    with tempfile.TemporaryDirectory(prefix="tansel-app-keys-") as folder:
        body, page = make_inputs(Path(folder))
    page["keys"] = keys
    faces = library_faces(body, page["look"]["font"].split(",")[0].strip())
    every = {name: {"painted": [], "frame": [], "scripted": [], "saving": [], "cpu": []}
             for name in SIDE_LABELS}
    memory = {"book": [], "bare": []}
    for round_number in range(1, rounds + 1):
        baselines_first = round_number % 2 == 0
        result = one_round(body, page, faces, baselines_first)
        opened = result["opened"]
        order = "baselines first" if baselines_first else "book first"
        print(f"round {round_number} ({order}): Resume click to editable "
              f"{ms(opened['editable'])} ms, to every place drawn {ms(opened['drawn'])} ms; "
              f"drawn with {opened['look']}, spellcheck {opened['spellcheck']}")
        print_figures(result, "    ")
        if "book_memory" in result:
            memory["book"].append(result["book_memory"])
        else:
            memory["bare"].append(result["bare_memory"])
        for name, samples in every.items():
            for key in samples:
                samples[key] += result[name].get(key, [])
    print(f"real program (WebKitGTK window): keystroke to painted frame, {keys * rounds} keys "
          f"per side, novel of 200,000 words")
    print_figures(every, "  ")
    mb = {name: [value / 2**20 for value in values] for name, values in memory.items()}
    line = ", ".join(f"{name} {' '.join(f'{value:.0f}' for value in values)} MB"
                     for name, values in mb.items())
    print(f"  web process resident set after the keys: {line}")
    if mb["book"] and mb["bare"]:
        print(f"  book / bare memory: {min(mb['book']) / min(mb['bare']):.2f}x")
    print(f"uptime after: {uptime()}")


if __name__ == "__main__":
    main()
