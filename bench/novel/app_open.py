#!/usr/bin/python3
"""Opening the novel of ui/bench/novel (3 parts, 30 chapters, 123 scenes, 200,000 words) in the
real program, against the least an opening can do in the same page of the same window.

    /usr/bin/python3 bench/novel/app_open.py [rounds, default 2]

The book's side: a click on the library row's "Resume" to the book editable, the caret back in the
focused editor and the frame after it painted (as bench/novel/app_keys.py times it); then the book
is closed again. The baseline, on the library page: the program's own `book_open` of the same book,
the CRDT import of its bytes with every text read once (the page's automation hook `textsOf`), the
40 paragraphs of the middle of the book drawn as plain paragraphs, and the frame after them
painted. Each round starts the program twice, once a side, each time in a fresh home folder (the
book made by its own `book_create`, as app_keys.py makes it), and opens its side twice: the first
ran in a program whose engine had run none of that code before (the first opening; in one program
for both sides, the side that went second found the CRDT engine compiled and its code run by the
other), the second after it had (a second opening). Each opening waits 3 s first, the page at
rest. Rounds alternate which side goes first. It prints the median of each and the ratios, with
`uptime` before and after. Needs what app_keys.py needs.
"""

from __future__ import annotations

import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from app_keys import (EDITOR_ROOT, WATCH_OPENING, Session, make_inputs,  # noqa: E402
                      program_with_book, quantile, uptime)

# On the library page: the baseline's work, timed from its start to the frame after the
# paragraphs painted. Answers the time, then takes the paragraphs away.
BASELINE = """
const [id, done] = arguments;
const start = performance.now();
window.__tanselShell.invoke("book_open", { id }).then((bytes) => {
  const texts = window.__tanselTest.textsOf(new Uint8Array(bytes));
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; inset: 0; z-index: 100; background: #fff; overflow: hidden";
  const column = document.createElement("div");
  column.style.cssText = "width: 640px; margin: 128px auto; font: 17px/1.7 Literata, Georgia, serif";
  const middle = Math.floor(texts.length / 2);
  for (const text of texts.slice(middle, middle + 40)) {
    const paragraph = document.createElement("p");
    paragraph.textContent = text;
    column.append(paragraph);
  }
  host.append(column);
  document.body.append(host);
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      done(performance.now() - start);
      host.remove();
    };
    channel.port2.postMessage(null);
  });
}, (error) => done({ error: String(error) }));
"""

# Before each opening, of either side.
SETTLE_S = 3

CLOSE_BOOK = """
const done = arguments[0];
window.__tanselTest.app.library.closeBook().then(() => done(true), (error) => done(String(error)));
"""


def open_book(app: Session) -> float:
    """Resume to editable, then the book closed again."""
    app.wait_for("!!document.querySelector('.row.on .row-hint')", timeout=60)
    app.execute(WATCH_OPENING, EDITOR_ROOT)
    app.click(app.find(".row.on .row-hint"))
    app.wait_for("window.__benchOpen.editable !== undefined", timeout=120)
    editable = app.execute("return window.__benchOpen.editable;")
    # Every place drawn, so that the close does not meet the drawing half way.
    app.execute_async("""const done = arguments[0];
        const drawing = window.__tanselTest.app.library.open.engine.systems.get("place-drawing");
        Promise.resolve(drawing?.done).then(() => done(true));""", timeout=120)
    closed = app.execute_async(CLOSE_BOOK, timeout=60)
    if closed is not True:
        raise RuntimeError(f"the book did not close: {closed}")
    return editable


def baseline(app: Session, book_id: str) -> float:
    app.wait_for("!!document.querySelector('.row.on .row-hint')", timeout=60)
    took = app.execute_async(BASELINE, book_id, timeout=120)
    if not isinstance(took, (int, float)):
        raise RuntimeError(f"the baseline failed: {took}")
    return took


def one_round(body: bytes, book_first: bool) -> dict:
    times: dict = {"book": [], "baseline": []}
    for side in ["book", "baseline"] if book_first else ["baseline", "book"]:
        with program_with_book(body) as app:
            book_id = app.invoke("library_list")[0]["id"]
            for _ in range(2):
                # The page at rest: the library's entrance and the last opening's garbage behind it.
                time.sleep(SETTLE_S)
                times[side].append(open_book(app) if side == "book" else baseline(app, book_id))
    return times


def main() -> None:
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    print(f"uptime before: {uptime()}", flush=True)
    with tempfile.TemporaryDirectory(prefix="tansel-app-open-") as folder:
        body, _ = make_inputs(Path(folder))
    first = {"book": [], "baseline": []}
    second = {"book": [], "baseline": []}
    for number in range(1, rounds + 1):
        book_first = number % 2 == 1
        times = one_round(body, book_first)
        for side in first:
            first[side].append(times[side][0])
            second[side].append(times[side][1])
        print(f"round {number} ({'book' if book_first else 'baseline'} first): book "
              f"{times['book'][0]:.0f} then {times['book'][1]:.0f} ms, baseline "
              f"{times['baseline'][0]:.0f} then {times['baseline'][1]:.0f} ms", flush=True)
    for name, times in (("first opening", first), ("second opening", second)):
        book, base = quantile(times["book"], 0.5), quantile(times["baseline"], 0.5)
        print(f"{name}: Resume to editable {book:.0f} ms against the baseline's {base:.0f} ms "
              f"({book / base:.2f}x), medians of {rounds}")
    print(f"uptime after: {uptime()}")


if __name__ == "__main__":
    main()
