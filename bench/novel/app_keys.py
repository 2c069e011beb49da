#!/usr/bin/python3
"""Keystroke to painted frame in the real program: the novel of ui/bench/novel (3 parts,
30 chapters, 123 scenes, 200,000 words) resumed from the library and typed into, against a bare
contenteditable of the same text styled like the book view, in the same window in the same run.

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
ui/bench/wyst2/document.ts `measure` (its own source, injected). Then, once the book is saved, the
baseline: a bare contenteditable of the same text in a frame of the same page over the hidden book
view, in copies of the book view's column elements (same column width, face, size, leading,
`outline: none`, the editor's `spellcheck`), typed the same way at the same place. It prints
median, p99 and max of both sides, their ratios and whether the book's p99 is under one 60 Hz
frame, with `uptime` before and after.
TANSEL_BENCH_SHOTS=<folder> keeps a screenshot of each side after its keys, to compare the looks.
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from tansel_e2e import MOUNTED, W3C_ELEMENT, Profile, Session, press  # noqa: E402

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

# The baseline's page: a frame of the same origin holding the page's style sheets and copies of
# the elements around the manuscript, the bare element in place of the editor. Answers once its
# fonts are loaded.
MOUNT_BARE = """
const [lines, spellcheck, done] = arguments;
const manuscript = document.querySelector(".manuscript");
const chain = [];
for (let at = manuscript; at && at !== document.body; at = at.parentElement) chain.unshift(at);
const frame = document.createElement("iframe");
frame.id = "bench-bare";
frame.style.cssText = "position: fixed; inset: 0; width: 100vw; height: 100vh; border: 0";
document.body.append(frame);
// The frame's first document, empty and of the page's origin, is written in place.
const page = frame.contentDocument;
for (const sheet of document.querySelectorAll("link[rel=stylesheet], style")) {
  page.head.append(page.importNode(sheet, true));
}
const pairs = [[document.documentElement, page.documentElement], [document.body, page.body]];
for (const [from, to] of pairs) {
  for (const { name, value } of from.attributes) to.setAttribute(name, value);
}
let host = page.body;
for (const element of chain) host = host.appendChild(page.importNode(element, false));
// As ui/bench/novel/bare.ts draws it.
const root = page.createElement("div");
root.contentEditable = "true";
root.setAttribute("spellcheck", spellcheck);
root.style.cssText = "white-space: pre-wrap; overflow-wrap: break-word; outline: none";
for (const [level, text] of lines) {
  const element = page.createElement(level === 0 ? "p" : `h${level}`);
  if (level > 0) element.style.cssText = "font: 400 36px/1.2 var(--serif); margin: 120px 0 56px";
  element.textContent = text;
  root.append(element);
}
host.append(root);
for (const child of document.body.children) if (child !== frame) child.style.display = "none";
const loaded = (link) => link.sheet ? null : new Promise((resolve, reject) => {
  link.addEventListener("load", resolve, { once: true });
  link.addEventListener("error", () => reject(new Error(`${link.href} did not load`)),
                        { once: true });
});
Promise.all([...page.querySelectorAll("link[rel=stylesheet]")].map(loaded))
  .then(() => page.fonts.ready)
  .then(() => done(true), (error) => done({ error: String(error) }));
"""

# In the frame: the caret at the offset in the middle paragraph, shown; answers the paragraph.
BARE_CARET = f"""
const [middle, offset] = arguments;
const root = document.querySelector("[contenteditable]");
const paragraph = root.querySelectorAll("p")[middle];
root.focus({{ preventScroll: true }});
document.getSelection().collapse(paragraph.firstChild, offset);
paragraph.scrollIntoView({{ block: "center" }});
const element = paragraph;
return {{ text: paragraph.textContent, look: {LOOK} }};
"""


def make_inputs(folder: Path) -> tuple[bytes, dict]:
    """The book_create body and the page's data, made by the front end's modules."""
    subprocess.run(["node", str(HERE / "novel_book.mjs"), str(folder)], check=True)
    return (folder / "book.body").read_bytes(), json.loads((folder / "page.json").read_text())


def make_book(profile: Profile, body: bytes) -> None:
    """Makes the book in the profile's library as the program makes one: its own command."""
    with Session(profile=profile) as app:
        app.wait_loaded()
        app.wait_for(MOUNTED, timeout=30)
        app.invoke("book_create", body=body)


def type_measured(app: Session, keys: int) -> dict:
    """Types the warm-up and measured keys one at a time, each waited for until painted."""
    for i in range(WARM_UP + keys):
        press(app, LETTERS[i % len(LETTERS)])
        app.execute_async("const done = arguments[0]; window.benchSettled().then(() => done());")
    frames, scripted, saving = app.execute(
        "return [window.benchSamples, window.benchScripted, window.benchDuringSave || []];")
    if len(frames) != WARM_UP + keys:
        raise RuntimeError(f"{len(frames)} keys measured of {WARM_UP + keys}")
    return {"frames": frames[WARM_UP:], "scripted": scripted[WARM_UP:], "saving": saving[WARM_UP:]}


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


def resume_book(app: Session, middle_text: str) -> dict:
    """Clicks the library row's "Resume" and answers the opening's figures once every place is
    drawn; the caret must be back in the middle paragraph."""
    app.wait_loaded()
    app.wait_for(MOUNTED, timeout=30)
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


def bare_side(app: Session, page: dict, opened: dict, keys: int, middle_text: str,
              expected: str) -> dict:
    # Once the book is saved, so that no save runs beside it.
    app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=60)
    mounted = app.execute_async(MOUNT_BARE, page["lines"], opened["spellcheck"], timeout=60)
    if mounted is not True:
        raise RuntimeError(f"the bare page did not load: {mounted['error']}")
    app.command("POST", "/frame", {"id": {W3C_ELEMENT: app.find("#bench-bare")}})
    shown = app.execute(BARE_CARET, page["middle"], opened["offset"])
    if shown["text"] != middle_text:
        raise RuntimeError("the bare page's middle paragraph is not the book's")
    if shown["look"] != opened["look"]:
        raise RuntimeError(f"the bare paragraph is drawn as {shown['look']}, "
                           f"the book's as {opened['look']}")
    app.execute(f"({page['measure']})(document.querySelector('[contenteditable]'));")
    samples = type_measured(app, keys)
    keep_screenshot(app, "bare")
    check_typed(app, "return document.querySelectorAll('[contenteditable] p')"
                     f"[{page['middle']}].textContent;",
                expected, "bare page")
    return samples


def one_round(body: bytes, page: dict, keys: int) -> dict:
    """One fresh library: the book made, resumed and typed into, then the baseline."""
    middle_text = [text for level, text in page["lines"] if level == 0][page["middle"]]
    profile = Profile()
    try:
        make_book(profile, body)
        with Session(profile=profile) as app:
            opened = resume_book(app, middle_text)
            at = opened["offset"]
            expected = middle_text[:at] + typed_text(keys) + middle_text[at:]
            book = book_side(app, page, keys, expected)
            bare = bare_side(app, page, opened, keys, middle_text, expected)
        return {"opened": opened, "book": book, "bare": bare}
    finally:
        profile.cleanup()


def quantile(values: list, q: float) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def figures(samples: list) -> dict:
    return {"median": quantile(samples, 0.5), "p99": quantile(samples, 0.99), "max": max(samples)}


def under_one_frame(row: dict) -> str:
    return "yes" if row["p99"] < FRAME_60HZ else "no"


def ms(value: float) -> str:
    return f"{value:.2f} ms"


def uptime() -> str:
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


SIDE_LABELS = {"bare": "bare contenteditable (baseline):", "book": "book view editor:"}


def print_figures(sides: dict, indent: str) -> None:
    """Median, p99 and max of each side, the keys typed during a save, and the ratios."""
    rows = {name: figures(sides[name]["frames"]) for name in SIDE_LABELS}
    for name, label in SIDE_LABELS.items():
        row = rows[name]
        line = (f"median {ms(row['median'])}, p99 {ms(row['p99'])}, max {ms(row['max'])}; "
                f"key to DOM change median {ms(quantile(sides[name]['scripted'], 0.5))}")
        during = [f for f, saving in zip(sides[name]["frames"], sides[name]["saving"]) if saving]
        if during:
            line += f"; {len(during)} keys during a save, longest {ms(max(during))}"
        print(f"{indent}{label:<33} {line}")
    book, bare = rows["book"], rows["bare"]
    print(f"{indent}ratio book / bare: median {book['median'] / bare['median']:.2f}x, "
          f"p99 {book['p99'] / bare['p99']:.2f}x, max {book['max'] / bare['max']:.2f}x")
    print(f"{indent}book p99 under one 60 Hz frame: {under_one_frame(book)} "
          f"(the baseline's: {under_one_frame(bare)})", flush=True)


def main() -> None:
    keys = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    print(f"uptime before: {uptime()}", flush=True)
    with tempfile.TemporaryDirectory(prefix="tansel-app-keys-") as folder:
        body, page = make_inputs(Path(folder))
    every = {name: {"frames": [], "scripted": [], "saving": []} for name in SIDE_LABELS}
    for round_number in range(1, rounds + 1):
        result = one_round(body, page, keys)
        opened = result["opened"]
        print(f"round {round_number}: Resume click to editable {ms(opened['editable'])}, to every "
              f"place drawn {ms(opened['drawn'])}; both sides drawn with {opened['look']}, "
              f"spellcheck {opened['spellcheck']}")
        print_figures(result, "    ")
        for name, samples in every.items():
            for key in samples:
                samples[key] += result[name][key]
    print(f"real program (WebKitGTK window): keystroke to painted frame, {keys * rounds} keys "
          f"per side, novel of 200,000 words")
    print_figures(every, "  ")
    print(f"uptime after: {uptime()}")


if __name__ == "__main__":
    main()
