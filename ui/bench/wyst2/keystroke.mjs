#!/usr/bin/env node
// Keystroke-to-painted latency while typing in the middle of a 200,000-word document: the
// engine's editor view against a bare contenteditable holding the same text, in the same run.
// A second baseline is the bare element whose paragraphs the browser may skip drawing while off
// screen (`content-visibility`), as the editor's chunks are.
// Run from ui/: node bench/wyst2/keystroke.mjs [keys per round] [rounds]
import { resolve } from "node:path";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { createServer } from "vite";

const KEYS = Number(process.argv[2] ?? 150);
const ROUNDS = Number(process.argv[3] ?? 3);
const WARM_UP = 20;
const ui = resolve(import.meta.dirname, "../..");

const server = await createServer({
  configFile: resolve(ui, "vite.config.ts"),
  root: ui,
  logLevel: "error",
  optimizeDeps: { noDiscovery: true, include: [] },
  server: { host: "127.0.0.1", port: 0, hmr: false, ws: false },
});
await server.listen();
const { port } = server.httpServer.address();
const profile = await mkdtemp(join(tmpdir(), "tansel-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  viewport: { width: 1000, height: 800 },
});

const PAGES = { bare: "bare.html", skipping: "bare.html?skip", engine: "engine.html" };

async function samplesOf(name) {
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/bench/wyst2/${PAGES[name]}`);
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

await context.close();
await rm(profile, { recursive: true, force: true });
await server.close();
