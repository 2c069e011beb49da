import { chromium } from "playwright-core";
import { createServer } from "vite";
import { resolve } from "node:path";
const ui = "/work/scale/ui";
const server = await createServer({ configFile: resolve(ui, "vite.config.ts"), root: ui, logLevel: "error", optimizeDeps: { noDiscovery: true, include: [] }, server: { host: "127.0.0.1", port: 0, hmr: false, ws: false } });
await server.listen();
const base = `http://127.0.0.1:${server.httpServer.address().port}/bench/novel/page.html`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
page.on("pageerror", (e) => console.log("error:", e.stack));
await page.goto(`${base}?${process.argv[2] ?? "book"}`);
await page.waitForFunction(() => window.benchReady === true, null, { timeout: 120000 });
for (let i = 0; i < 10; i++) { await page.keyboard.press("a"); await page.evaluate(() => window.benchSettled()); }
const cdp = await page.context().newCDPSession(page);
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
await cdp.send("Profiler.start");
for (let i = 0; i < 30; i++) { await page.keyboard.press("b"); await page.evaluate(() => window.benchSettled()); }
const { profile } = await cdp.send("Profiler.stop");
const self = new Map();
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const dt = profile.timeDeltas; const counts = new Map();
for (let i = 0; i < profile.samples.length; i++) counts.set(profile.samples[i], (counts.get(profile.samples[i]) ?? 0) + (dt[i] ?? 0));
for (const [id, t] of counts) { const n = byId.get(id); const cf = n.callFrame; const key = `${cf.functionName || "(anon)"} ${cf.url.split("/").slice(-2).join("/")}:${cf.lineNumber}`; self.set(key, (self.get(key) ?? 0) + t); }
const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 30);
for (const [k, t] of top) console.log((t / 1000 / 30).toFixed(2), "ms/key", k);
// inclusive time for tree
const parent = new Map(); for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
const incl = new Map();
for (const [id, t] of counts) { const seen = new Set(); for (let at = id; at !== undefined; at = parent.get(at)) { const cf = byId.get(at).callFrame; const key = `${cf.functionName || "(anon)"} ${cf.url.split("/").slice(-2).join("/")}:${cf.lineNumber}`; if (seen.has(key)) continue; seen.add(key); incl.set(key, (incl.get(key) ?? 0) + t); } }
console.log("---- inclusive");
for (const [k, t] of [...incl].sort((a, b) => b[1] - a[1]).slice(0, 45)) console.log((t / 1000 / 30).toFixed(2), "ms/key", k);
await browser.close(); await server.close();
