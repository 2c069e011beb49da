#!/usr/bin/env node
// Keystroke to painted frame while typing in the middle paragraph of a book-shaped novel
// (3 parts, 30 chapters, 123 scenes, 200,000 words), in Chromium and in WebKitGTK (MiniBrowser
// driven through WebKitWebDriver; needs a display), every side in the same browser and the same
// run, rounds taking turns in order. A key's figure is the time from its keydown to a message
// posted from inside the next animation frame's callback after the text changed, which runs once
// that frame's rendering update is done (the painted frame); the time to that callback (the next
// animation frame) is given beside it.
// Sides: "app" the whole front end, the book resumed from the library as the writer does, every
// place drawn, against a stand-in back end (browsers.mjs `libraryStandIn`); the baselines "bare",
// a bare contenteditable holding the same text, and "floor", the same holding the middle paragraph
// alone (the least a key costs in the engine), each in a plain page of its own (plain.html: no
// style sheet of the application's, no frame, spell checking on as the book has it); "book" the
// book view's editor alone in the book's sheet; "saving" the same while the open book saves every
// 25 keys (the longest key pressed during a save against the median), "saving&here" with the
// snapshot exported on the page's thread; "&nospell" after "book" switches its spell checker off.
// "webkit-checking" is WebKitGTK with the spell checker on (English), as in the application's
// window; MiniBrowser ("webkit") has no checker.
// Run from ui/: bench/novel/run [keys] [rounds] [chromium|webkit|webkit-checking|both] [sides, default floor,bare,app]
import { builtPageServer, chromiumContext, libraryStandIn, webkitDriver } from "../browsers.mjs";
import { novelBook } from "./novelBook.mjs";

const KEYS = Number(process.argv[2] ?? 200);
const ROUNDS = Number(process.argv[3] ?? 2);
const ENGINES = (process.argv[4] ?? "both") === "both" ? ["chromium", "webkit"] : [process.argv[4]];
const SIDES = (process.argv[5] ?? "floor,bare,app").split(",");
const WARM_UP = 20;
const LETTERS = "abcdefghijklmnopqrstuvwxyz ";
const letterAt = (i) => LETTERS[i % LETTERS.length];

// The novel as the program stores a book of it, and the measure's source for the application's page.
const { bookBody, measure } = novelBook();

// The pages as the program ships them: built, without the development checks.
const server = await builtPageServer(["index.html", "bench/novel/page.html", "bench/novel/plain.html"], {
  middleware: libraryStandIn(bookBody),
});
const addressOf = (side) => {
  if (side === "app") return `${server.base}/index.html`;
  if (side === "bare" || side === "floor") return `${server.base}/bench/novel/plain.html?${side}`;
  return `${server.base}/bench/novel/page.html?${side}`;
};

// In the application's page: resumes the book with a click on the library row's "Resume", waits
// for the caret back in the focused editor and every place drawn, then starts measuring.
const RESUME = `async (measureSource) => {
  const wait = (test) => new Promise((resolve) => { const poll = () => (test() ? resolve() : setTimeout(poll, 20)); poll(); });
  await wait(() => window.__tanselMounted && document.querySelector(".row.on .row-hint"));
  document.querySelector(".row.on .row-hint").click();
  const root = () => document.querySelector(".manuscript [data-wyst-root]");
  await wait(() => root() && document.activeElement === root() && root().contains(document.getSelection().anchorNode));
  await window.__tanselTest.app.library.open.engine.systems.get("place-drawing")?.done;
  (0, eval)("(" + measureSource + ")")(root());
}`;
const READY =
  "const done = arguments[0]; const wait = () => window.benchReady ? done() : setTimeout(wait, 50); wait();";
const SAMPLES = "[window.benchSamples, window.benchFrames, window.benchScripted, window.benchDuringSave ?? []]";

/** Chromium through playwright-core: one tab per side. */
async function chromiumSide() {
  const browser = await chromiumContext({ width: 1280, height: 800 });
  const { context } = browser;
  return {
    async samples(side) {
      const page = await context.newPage();
      await page.goto(addressOf(side), { timeout: 400_000 });
      if (side === "app") await page.evaluate(`(${RESUME})(${JSON.stringify(measure)})`);
      await page.waitForFunction(() => window.benchReady === true, null, { timeout: 400_000 });
      for (let i = 0; i < WARM_UP + KEYS; i++) {
        await page.keyboard.press(letterAt(i) === " " ? "Space" : letterAt(i));
        await page.evaluate(() => window.benchSettled());
      }
      const samples = await page.evaluate(SAMPLES);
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
      const session = await driver.open(addressOf(side), 400_000);
      try {
        if (side === "app")
          await session.script(
            `const done = arguments[0]; (${RESUME})(${JSON.stringify(measure)}).then(() => done());`,
          );
        await session.script(READY);
        for (let i = 0; i < WARM_UP + KEYS; i++) {
          const value = letterAt(i);
          await session.call("POST", "/actions", {
            actions: [
              {
                type: "key",
                id: "keys",
                actions: [
                  { type: "keyDown", value },
                  { type: "keyUp", value },
                ],
              },
            ],
          });
          await session.script("const done = arguments[0]; window.benchSettled().then(() => done());");
        }
        return kept(await session.script(`arguments[0](${SAMPLES});`));
      } finally {
        await session.close();
      }
    },
    close: () => driver.close(),
  };
}

/** The measured keys after the warm-up: painted frames, animation frames, the script's share. */
function kept([painted, frames, scripted, duringSave]) {
  return {
    painted: painted.slice(WARM_UP),
    frames: frames.slice(WARM_UP),
    scripted: scripted.slice(-KEYS),
    duringSave: duringSave.slice(WARM_UP),
  };
}

const quantile = (list, q) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value) => value.toFixed(1);

const SIDE_NAMES = {
  floor: "floor: plain page, middle paragraph",
  bare: "bare: plain page, whole text",
  app: "whole front end, book resumed",
  book: "book view's editor alone",
  saving: "editor, saving every 25 keys",
  "saving&here": "same, snapshot exported on the page",
  "book&nospell": "editor alone, no spell checking",
};

for (const engine of ENGINES) {
  const side = engine === "chromium" ? await chromiumSide() : await webkitSide(engine === "webkit-checking");
  const all = Object.fromEntries(
    SIDES.map((name) => [name, { painted: [], frames: [], scripted: [], duringSave: [] }]),
  );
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
    const { painted, frames, scripted, duringSave } = all[name];
    const whileSaving = painted.filter((_, i) => duringSave[i]);
    const otherwise = painted.filter((_, i) => !duringSave[i]);
    return {
      min: Math.min(...painted),
      median: quantile(painted, 0.5),
      p99: quantile(painted, 0.99),
      max: Math.max(...painted),
      frameMedian: quantile(frames, 0.5),
      frameP99: quantile(frames, 0.99),
      script: quantile(scripted, 0.5),
      whileSaving: whileSaving.length > 0 ? Math.max(...whileSaving) : undefined,
      savingKeys: whileSaving.length,
      p99Otherwise: otherwise.length > 0 ? quantile(otherwise, 0.99) : undefined,
      longestOtherwise: otherwise.length > 0 ? Math.max(...otherwise) : undefined,
    };
  };
  const rows = Object.fromEntries(SIDES.map((name) => [name, row(name)]));
  console.log(`${engine}: key to painted frame, ${KEYS * ROUNDS} keys per side, novel of 200,000 words (ms)`);
  const width = Math.max(...SIDES.map((name) => (SIDE_NAMES[name] ?? name).length)) + 1;
  for (const name of SIDES) {
    const r = rows[name];
    let line = `painted min/median/p99/max ${ms(r.min)} / ${ms(r.median)} / ${ms(r.p99)} / ${ms(r.max)}`;
    line += `; next animation frame median ${ms(r.frameMedian)}, p99 ${ms(r.frameP99)}; key to DOM change median ${ms(r.script)}`;
    if (r.whileSaving !== undefined) {
      line += `; longest of ${r.savingKeys} keys during a save ${ms(r.whileSaving)} = ${(r.whileSaving / r.median).toFixed(2)}x the median`;
      // The machine's own stalls, for comparison: the keys typed while no save was under way.
      line += `; keys typed with no save under way: p99 ${ms(r.p99Otherwise)}, longest ${ms(r.longestOtherwise)}`;
    }
    console.log(`  ${`${SIDE_NAMES[name] ?? name}:`.padEnd(width)} ${line}`);
  }
  for (const name of SIDES.filter((name) => name !== "floor" && name !== "bare")) {
    for (const base of ["floor", "bare"].filter((base) => rows[base])) {
      const ratio = (a, b) => (a / b).toFixed(2);
      console.log(
        `  ${name} / ${base}: median ${ratio(rows[name].median, rows[base].median)}x, p99 ${ratio(rows[name].p99, rows[base].p99)}x`,
      );
    }
  }
}

await server.close();
