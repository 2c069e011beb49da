#!/usr/bin/env node
// Opening the novel in Chromium: the book view's editor from the snapshot to its first drawn
// frame, against the bare CRDT import of the same bytes, in the same page; a fresh page a round.
// Run from ui/: node bench/novel/open.mjs [rounds]
import { chromiumContext, pageServer } from "../browsers.mjs";

const ROUNDS = Number(process.argv[2] ?? 5);
const server = await pageServer();
const browser = await chromiumContext({ width: 1280, height: 800 });
const times = { bare: [], book: [] };
for (let round = 0; round < ROUNDS; round++) {
  const page = await browser.context.newPage();
  await page.goto(`${server.base}/bench/novel/open.html`);
  const { bare, book } = await (await page.waitForFunction(() => window.openTimes, null, { timeout: 180_000 })).jsonValue();
  times.bare.push(bare);
  times.book.push(book);
  await page.close();
}
await browser.close();
await server.close();
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const bare = median(times.bare);
const book = median(times.book);
console.log(`chromium: opening the novel, median of ${ROUNDS} pages`);
console.log(`  bare CRDT import, every block read (baseline): ${bare.toFixed(1)} ms`);
console.log(`  book view editor to its first drawn frame:      ${book.toFixed(1)} ms, ${(book / bare).toFixed(2)}x the baseline`);
