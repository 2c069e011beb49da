#!/usr/bin/env node
// Opening the novel, in Chromium and in WebKitGTK (MiniBrowser under WebKitWebDriver; needs a
// display): from "Resume" to the book editable with its text drawn, against the bare CRDT import
// of the same bytes plus one frame of the window's text; a fresh page each time, the two sides
// taking turns, on the pages built as the program ships them.
// Run from ui/: node bench/novel/open.mjs [rounds] [chromium|webkit|both]; without a display,
// under xvfb-run (as bench/novel/run does).
import { builtPageServer, chromiumContext, webkitDriver } from "../browsers.mjs";

const ROUNDS = Number(process.argv[2] ?? 5);
const ENGINES = (process.argv[3] ?? "both") === "both" ? ["chromium", "webkit"] : [process.argv[3]];
const server = await builtPageServer(["bench/novel/open.html"]);
const page = (side) => `${server.base}/bench/novel/open.html?${side}`;

async function chromiumTimes() {
  const browser = await chromiumContext({ width: 1280, height: 800 });
  return {
    async open(side) {
      const tab = await browser.context.newPage();
      await tab.goto(page(side));
      const times = await (await tab.waitForFunction(() => window.openTimes, null, { timeout: 180_000 })).jsonValue();
      await tab.close();
      return times;
    },
    close: () => browser.close(),
  };
}

async function webkitTimes() {
  const driver = await webkitDriver();
  return {
    async open(side) {
      const session = await driver.open(page(side), 180_000);
      try {
        return await session.script(
          "const done = arguments[0]; const wait = () => window.openTimes ? done(window.openTimes) : setTimeout(wait, 20); wait();",
        );
      } finally {
        await session.close();
      }
    },
    close: () => driver.close(),
  };
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
for (const engine of ENGINES) {
  const browser = engine === "chromium" ? await chromiumTimes() : await webkitTimes();
  const bare = [];
  const book = [];
  const drawnAll = [];
  const model = [];
  const mounted = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const side of round % 2 === 0 ? ["bare", "book"] : ["book", "bare"]) {
      const times = await browser.open(side);
      if (side === "bare") bare.push(times.opened);
      else {
        book.push(times.opened);
        drawnAll.push(times.drawnAll);
        model.push(times.model);
        mounted.push(times.mounted);
      }
    }
  }
  await browser.close();
  const base = median(bare);
  const opened = median(book);
  console.log(`${engine}: opening the novel at its middle paragraph, median of ${ROUNDS} pages a side`);
  console.log(`  bare CRDT import, every text read, one frame of the window's text (baseline): ${base.toFixed(1)} ms`);
  console.log(
    `  book view from "Resume" to editable with its text drawn: ${opened.toFixed(1)} ms, ${(opened / base).toFixed(2)}x the baseline`,
  );
  console.log(
    `  of which the open book's model built: ${median(model).toFixed(1)} ms; the view mounted: ${median(mounted).toFixed(1)} ms`,
  );
  console.log(`  every place drawn: ${median(drawnAll).toFixed(1)} ms`);
  console.log(
    `  rounds, baseline: ${bare.map((t) => t.toFixed(0)).join(" ")}; book: ${book.map((t) => t.toFixed(0)).join(" ")}`,
  );
}
await server.close();
