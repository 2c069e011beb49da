#!/usr/bin/env node
// Keystroke to painted frame while typing in the middle paragraph of a book-shaped novel
// (3 parts, 30 chapters, 123 scenes, 200,000 words): the book view's editor against a bare
// contenteditable of the same text styled the same way, in the same browser and the same run,
// in Chromium and in WebKitGTK (MiniBrowser driven through WebKitWebDriver; needs a display).
// Other sides: "floor" is the bare page holding the middle paragraph alone, the least a key
// costs in the engine and the way of measuring; "saving" types while the open book saves every
// 25 keys (the longest key pressed during a save against the median), "saving&here" the same
// with the snapshot exported on the page's thread; "&nospell" after a side switches the spell
// checker off in its text.
// "webkit-checking" is WebKitGTK with the spell checker on (English), as in the application's
// window; MiniBrowser ("webkit") has no checker.
// Run from ui/: bench/novel/run [keys] [rounds] [chromium|webkit|webkit-checking|both] [sides, default bare,book]
import { builtPageServer, chromiumContext, webkitDriver } from "../browsers.mjs";

const KEYS = Number(process.argv[2] ?? 200);
const ROUNDS = Number(process.argv[3] ?? 2);
const ENGINES = (process.argv[4] ?? "both") === "both" ? ["chromium", "webkit"] : [process.argv[4]];
const SIDES = (process.argv[5] ?? "bare,book").split(",");
const WARM_UP = 20;
const FRAME_60HZ = 1000 / 60;
const LETTERS = "abcdefghijklmnopqrstuvwxyz ";
const letterAt = (i) => LETTERS[i % LETTERS.length];

// The pages as the program ships them: built, without the development checks.
const server = await builtPageServer(["bench/novel/page.html"]);
const base = `${server.base}/bench/novel/page.html`;

/** Chromium through playwright-core: one tab per side. */
async function chromiumSide() {
  const browser = await chromiumContext({ width: 1280, height: 800 });
  const { context } = browser;
  return {
    async samples(side) {
      const page = await context.newPage();
      await page.goto(`${base}?${side}`, { timeout: 400_000 });
      await page.waitForFunction(() => window.benchReady === true, null, { timeout: 400_000 });
      for (let i = 0; i < WARM_UP + KEYS; i++) {
        await page.keyboard.press(letterAt(i) === " " ? "Space" : letterAt(i));
        await page.evaluate(() => window.benchSettled());
      }
      const samples = await page.evaluate(() => [window.benchSamples, window.benchScripted, window.benchDuringSave ?? []]);
      await page.close();
      return kept(samples);
    },
    close: () => browser.close(),
  };
}

/** WebKitGTK: MiniBrowser under WebKitWebDriver, spoken to in the W3C protocol. */
async function webkitSide(checking) {
  const driver = await webkitDriver({ checking });
  return {
    async samples(side) {
      // Building the page's modules on first load takes longer than the default 30 s.
      const session = await driver.open(`${base}?${side}`, 400_000);
      try {
        await session.script("const done = arguments[0]; const wait = () => window.benchReady ? done() : setTimeout(wait, 50); wait();");
        for (let i = 0; i < WARM_UP + KEYS; i++) {
          const value = letterAt(i);
          await session.call("POST", "/actions", {
            actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }],
          });
          await session.script("const done = arguments[0]; window.benchSettled().then(() => done());");
        }
        return kept(await session.script("arguments[0]([window.benchSamples, window.benchScripted, window.benchDuringSave ?? []]);"));
      } finally {
        await session.close();
      }
    },
    close: () => driver.close(),
  };
}

/** The measured keys after the warm-up: frames, and the script's share of each. */
function kept([frames, scripted, duringSave]) {
  return { frames: frames.slice(WARM_UP), scripted: scripted.slice(-KEYS), duringSave: duringSave.slice(WARM_UP) };
}

const quantile = (list, q) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value) => `${value.toFixed(2)} ms`;

const SIDE_NAMES = {
  bare: "bare contenteditable (baseline)",
  floor: "bare contenteditable of one paragraph (the engine's floor)",
  book: "book view editor",
  saving: "book view, saving every 25 keys",
  "saving&here": "same, snapshot exported on the page",
  "bare&nospell": "bare contenteditable, no spell checking",
  "book&nospell": "book view editor, no spell checking",
};

for (const engine of ENGINES) {
  const side = engine === "chromium" ? await chromiumSide() : await webkitSide(engine === "webkit-checking");
  const all = Object.fromEntries(SIDES.map((name) => [name, { frames: [], scripted: [], duringSave: [] }]));
  for (let round = 0; round < ROUNDS; round++) {
    // Alternate which side runs first, so that none always gets the warmer machine.
    const order = round % 2 === 0 ? SIDES : [...SIDES].reverse();
    for (const name of order) {
      const samples = await side.samples(name);
      for (const key of Object.keys(samples)) all[name][key].push(...samples[key]);
    }
  }
  await side.close();
  const row = (name) => {
    const { frames, scripted, duringSave } = all[name];
    const whileSaving = frames.filter((_, i) => duringSave[i]);
    const otherwise = frames.filter((_, i) => !duringSave[i]);
    return {
      longestOtherwise: otherwise.length > 0 ? Math.max(...otherwise) : undefined,
      p99Otherwise: otherwise.length > 0 ? quantile(otherwise, 0.99) : undefined,
      median: quantile(frames, 0.5),
      p99: quantile(frames, 0.99),
      max: Math.max(...frames),
      script: quantile(scripted, 0.5),
      whileSaving: whileSaving.length > 0 ? Math.max(...whileSaving) : undefined,
      savingKeys: whileSaving.length,
    };
  };
  const rows = Object.fromEntries(SIDES.map((name) => [name, row(name)]));
  console.log(`${engine}: keystroke to painted frame, ${KEYS * ROUNDS} keys per side, novel of 200,000 words`);
  const width = Math.max(...SIDES.map((name) => (SIDE_NAMES[name] ?? name).length)) + 1;
  for (const name of SIDES) {
    const r = rows[name];
    let line = `median ${ms(r.median)}, p99 ${ms(r.p99)}, max ${ms(r.max)}; key to DOM change median ${ms(r.script)}`;
    if (r.whileSaving !== undefined) {
      line += `; longest of ${r.savingKeys} keys during a save ${ms(r.whileSaving)} = ${(r.whileSaving / r.median).toFixed(2)}x the median`;
      // The machine's own stalls, for comparison: the keys typed while no save was under way.
      line += `; keys typed with no save under way: p99 ${ms(r.p99Otherwise)}, longest ${ms(r.longestOtherwise)}`;
    }
    console.log(`  ${`${SIDE_NAMES[name] ?? name}:`.padEnd(width)} ${line}`);
  }
  const { bare, book } = rows;
  if (bare && book) {
    console.log(`  ratio book / bare: median ${(book.median / bare.median).toFixed(2)}x, p99 ${(book.p99 / bare.p99).toFixed(2)}x`);
    console.log(`  book p99 under one 60 Hz frame: ${book.p99 < FRAME_60HZ ? "yes" : "no"}`);
  }
}

await server.close();
