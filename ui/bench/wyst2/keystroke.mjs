#!/usr/bin/env node
// Keystroke-to-painted latency while typing in the middle of a 200,000-word document: the
// engine's editor view against a bare contenteditable holding the same text, in the same run.
// A second baseline is the bare element whose paragraphs the browser may skip drawing while off
// screen (`content-visibility`), as the editor's chunks are.
// Run from ui/: node bench/wyst2/keystroke.mjs [keys per round] [rounds]
import { chromiumContext, pageServer } from "../browsers.mjs";

const KEYS = Number(process.argv[2] ?? 150);
const ROUNDS = Number(process.argv[3] ?? 3);
const WARM_UP = 20;

const server = await pageServer();
const chromium = await chromiumContext({ width: 1000, height: 800 });
const context = chromium.context;

const PAGES = { bare: "page.html", skipping: "page.html?skip", engine: "page.html?engine" };

async function samplesOf(name) {
  const page = await context.newPage();
  await page.goto(`${server.base}/bench/wyst2/${PAGES[name]}`);
  await page.waitForFunction(() => window.benchReady === true, null, { timeout: 120_000 });
  const letters = "abcdefghijklmnopqrstuvwxyz ";
  for (let i = 0; i < WARM_UP + KEYS; i++) {
    await page.keyboard.press(letters[i % letters.length] === " " ? "Space" : letters[i % letters.length]);
    await page.evaluate(() => window.benchSettled());
  }
  const samples = (await page.evaluate(() => window.benchSamples)).slice(WARM_UP);
  await page.close();
  return samples;
}

const quantile = (list, q) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const all = { bare: [], skipping: [], engine: [] };
for (let round = 0; round < ROUNDS; round++) {
  // Rotate which side runs first, so that none always gets the warmer machine.
  const names = Object.keys(all);
  const order = [...names.slice(round % names.length), ...names.slice(0, round % names.length)];
  for (const name of order) all[name].push(...(await samplesOf(name)));
}

const row = (name) => ({ median: quantile(all[name], 0.5), p99: quantile(all[name], 0.99) });
const bare = row("bare");
const skipping = row("skipping");
const engine = row("engine");
const ms = (value) => `${value.toFixed(2)} ms`;
const ratio = (a, b) => `median ${(a.median / b.median).toFixed(2)}x, p99 ${(a.p99 / b.p99).toFixed(2)}x`;
console.log(`keystroke to painted frame, ${all.engine.length} keys per side, 200,000 words`);
console.log(`bare contenteditable:           median ${ms(bare.median)}, p99 ${ms(bare.p99)}`);
console.log(`bare, off-screen paragraphs skipped: median ${ms(skipping.median)}, p99 ${ms(skipping.p99)}`);
console.log(`editor view:                    median ${ms(engine.median)}, p99 ${ms(engine.p99)}`);
console.log(`ratio editor / bare:            ${ratio(engine, bare)}`);
console.log(`ratio editor / bare skipping:   ${ratio(engine, skipping)}`);
console.log(`median under one 60 Hz frame (16.7 ms): ${engine.median < 1000 / 60 ? "yes" : "no"}`);

await chromium.close();
await server.close();
