#!/usr/bin/env node
// Keystroke to painted frame while typing in the middle paragraph of a book-shaped novel
// (3 parts, 30 chapters, 123 scenes, 200,000 words): the book view's editor against a bare
// contenteditable of the same text styled the same way, in the same browser and the same run,
// in Chromium and in WebKitGTK (MiniBrowser driven through WebKitWebDriver; needs a display).
// Run from ui/: node bench/novel/keystroke.mjs [keys] [rounds] [chromium|webkit|both]
import { chromiumContext, pageServer, webkitDriver } from "../browsers.mjs";

const KEYS = Number(process.argv[2] ?? 200);
const ROUNDS = Number(process.argv[3] ?? 2);
const ENGINES = (process.argv[4] ?? "both") === "both" ? ["chromium", "webkit"] : [process.argv[4]];
const WARM_UP = 20;
const FRAME_60HZ = 1000 / 60;
const LETTERS = "abcdefghijklmnopqrstuvwxyz ";
const letterAt = (i) => LETTERS[i % LETTERS.length];

const server = await pageServer();
const base = `${server.base}/bench/novel/page.html`;

/** Chromium through playwright-core: one tab per side. */
async function chromiumSide() {
  const browser = await chromiumContext({ width: 1280, height: 800 });
  const { context } = browser;
  return {
    async samples(side) {
      const page = await context.newPage();
      await page.goto(`${base}?${side}`);
      await page.waitForFunction(() => window.benchReady === true, null, { timeout: 180_000 });
      for (let i = 0; i < WARM_UP + KEYS; i++) {
        await page.keyboard.press(letterAt(i) === " " ? "Space" : letterAt(i));
        await page.evaluate(() => window.benchSettled());
      }
      const samples = await page.evaluate(() => [window.benchSamples, window.benchScripted]);
      await page.close();
      return kept(samples);
    },
    close: () => browser.close(),
  };
}

/** WebKitGTK: MiniBrowser under WebKitWebDriver, spoken to in the W3C protocol. */
async function webkitSide() {
  const driver = await webkitDriver();
  return {
    async samples(side) {
      // Building the page's modules on first load takes longer than the default 30 s.
      const session = await driver.open(`${base}?${side}`, 180_000);
      try {
        await session.script("const done = arguments[0]; const wait = () => window.benchReady ? done() : setTimeout(wait, 50); wait();");
        for (let i = 0; i < WARM_UP + KEYS; i++) {
          const value = letterAt(i);
          await session.call("POST", "/actions", {
            actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }],
          });
          await session.script("const done = arguments[0]; window.benchSettled().then(() => done());");
        }
        return kept(await session.script("arguments[0]([window.benchSamples, window.benchScripted]);"));
      } finally {
        await session.close();
      }
    },
    close: () => driver.close(),
  };
}

/** The measured keys after the warm-up: frames, and the script's share of each. */
function kept([frames, scripted]) {
  return { frames: frames.slice(WARM_UP), scripted: scripted.slice(-KEYS) };
}

const quantile = (list, q) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value) => `${value.toFixed(2)} ms`;

for (const engine of ENGINES) {
  const side = engine === "chromium" ? await chromiumSide() : await webkitSide();
  const all = { bare: [], book: [] };
  const scripted = { bare: [], book: [] };
  for (let round = 0; round < ROUNDS; round++) {
    // Alternate which side runs first, so that none always gets the warmer machine.
    const order = round % 2 === 0 ? ["bare", "book"] : ["book", "bare"];
    for (const name of order) {
      const { frames, scripted: share } = await side.samples(name);
      all[name].push(...frames);
      scripted[name].push(...share);
    }
  }
  await side.close();
  const row = (name) => ({
    median: quantile(all[name], 0.5),
    p99: quantile(all[name], 0.99),
    max: Math.max(...all[name]),
    script: quantile(scripted[name], 0.5),
  });
  const bare = row("bare");
  const book = row("book");
  console.log(`${engine}: keystroke to painted frame, ${all.book.length} keys per side, novel of 200,000 words`);
  const line = (r) => `median ${ms(r.median)}, p99 ${ms(r.p99)}, max ${ms(r.max)}; key to DOM change median ${ms(r.script)}`;
  console.log(`  bare contenteditable (baseline): ${line(bare)}`);
  console.log(`  book view editor:                ${line(book)}`);
  console.log(`  ratio book / bare:               median ${(book.median / bare.median).toFixed(2)}x, p99 ${(book.p99 / bare.p99).toFixed(2)}x`);
  console.log(`  book p99 under one 60 Hz frame:  ${book.p99 < FRAME_60HZ ? "yes" : "no"}`);
}

await server.close();
