#!/usr/bin/env node
// Where a key's time goes in the application's page in Chromium, the book resumed as in the
// keystroke benchmark (keystroke.mjs) and typed into in its middle paragraph: a trace of the
// renderer's main thread summed by kind (events by type, style and layout, paint), then a CPU
// profile of the page's scripts (built unminified, so the functions keep their names) summed by
// function, self time and time with callees, per key. Not a benchmark: it prints no ratio.
// Run from ui/: node bench/novel/profile.mjs [keys] [output.cpuprofile, for the browser's tools]
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { builtPageServer, chromiumContext, libraryStandIn } from "../browsers.mjs";
import { novelBook } from "./novelBook.mjs";

const KEYS = Number(process.argv[2] ?? 200);
const OUT = process.argv[3];
const { bookBody, measure } = novelBook();
// Unminified, so that the functions keep their names.
const server = await builtPageServer(["index.html"], { middleware: libraryStandIn(bookBody), minify: false });
const RESUME = readFileSync(resolve(import.meta.dirname, "keystroke.mjs"), "utf8").match(/const RESUME = `([^`]*)`/)[1];
const browser = await chromiumContext({ width: 1280, height: 800 });
const page = await browser.context.newPage();
await page.goto(`${server.base}/index.html`, { timeout: 400_000 });
await page.evaluate(`(${RESUME})(${JSON.stringify(measure)})`);
await page.waitForFunction(() => window.benchReady === true, null, { timeout: 400_000 });
for (let i = 0; i < 20; i++) {
  await page.keyboard.press("a");
  await page.evaluate(() => window.benchSettled());
}
const cdp = await page.context().newCDPSession(page);
// The renderer's own work by kind (style, layout, paint, scripts), from a trace of the keys.
const TRACE_KEYS = 40;
const events = [];
cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
const traced = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
await cdp.send("Tracing.start", {
  categories: "devtools.timeline,blink,disabled-by-default-devtools.timeline",
  transferMode: "ReportEvents",
});
for (let i = 0; i < TRACE_KEYS; i++) {
  await page.keyboard.press(i % 6 === 5 ? "Space" : "e");
  await page.evaluate(() => window.benchSettled());
}
await cdp.send("Tracing.end");
await traced;
const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
const durations = new Map();
for (const e of events) {
  if (e.ph !== "X" || !main || e.tid !== main.tid || e.pid !== main.pid) continue;
  // Events by their type (keydown, beforeinput, selectionchange…), timers and frames by name.
  const name = e.name === "EventDispatch" ? `EventDispatch ${e.args?.data?.type}` : e.name;
  const entry = durations.get(name) ?? { total: 0, count: 0 };
  entry.total += (e.dur ?? 0) / 1000;
  entry.count++;
  durations.set(name, entry);
}
console.log(`renderer main thread per key (${TRACE_KEYS} keys, inclusive):`);
for (const [name, { total, count }] of [...durations].sort((a, b) => b[1].total - a[1].total).slice(0, 40))
  console.log(`  ${(total / TRACE_KEYS).toFixed(3).padStart(8)} ms/key ${String(count).padStart(6)}x  ${name}`);
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
await cdp.send("Profiler.start");
for (let i = 0; i < KEYS; i++) {
  await page.keyboard.press(i % 6 === 5 ? "Space" : "e");
  await page.evaluate(() => window.benchSettled());
}
const { profile } = await cdp.send("Profiler.stop");
if (OUT) writeFileSync(OUT, JSON.stringify(profile));
await browser.close();
await server.close();

// Self and total time by function (name, file, line); total counts a function once per sample.
const byId = new Map(profile.nodes.map((node) => [node.id, node]));
const parent = new Map();
for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
const keyOf = (node) => {
  const f = node.callFrame;
  return `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}`;
};
const self = new Map();
const total = new Map();
const deltas = profile.timeDeltas;
profile.samples.forEach((id, i) => {
  const dt = (deltas[i + 1] ?? 0) / 1000;
  const node = byId.get(id);
  self.set(keyOf(node), (self.get(keyOf(node)) ?? 0) + dt);
  const seen = new Set();
  for (let at = id; at !== undefined; at = parent.get(at)) {
    const key = keyOf(byId.get(at));
    if (seen.has(key)) continue;
    seen.add(key);
    total.set(key, (total.get(key) ?? 0) + dt);
  }
});
const top = (map, n) =>
  [...map]
    .sort((a, b) => b[1] - a[1])
    .slice(0, n)
    .map(([k, v]) => `  ${(v / KEYS).toFixed(3).padStart(8)} ms/key  ${k}`);
console.log(`self time per key (${KEYS} keys):\n${top(self, 30).join("\n")}`);
console.log(`total time per key:\n${top(total, 60).join("\n")}`);
