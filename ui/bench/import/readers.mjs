#!/usr/bin/env node
// Reading a 100,000-word .docx manuscript written by python-docx (3 parts, 30 chapters, scenes,
// italics): the DOCX reader against the web view's DOMParser alone parsing the same XML parts,
// in the same page and the same run, in WebKitGTK and in Chromium. Prints the medians of 7
// rounds and their ratio.
// Run from ui/: bench/import/run [chromium|webkit|both]
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { chromiumContext, pageServer, webkitDriver } from "../browsers.mjs";

const ENGINES = (process.argv[2] ?? "both") === "both" ? ["webkit", "chromium"] : [process.argv[2]];
const here = import.meta.dirname;
const manuscript = resolve(here, "out/manuscript.docx");
if (!existsSync(manuscript)) {
  mkdirSync(resolve(here, "out"), { recursive: true });
  // The system's Python, which holds Debian's python3-docx, whatever python3 comes first on the PATH.
  execFileSync("/usr/bin/python3", [resolve(here, "make-manuscript.py"), manuscript, "100000"], { stdio: "inherit" });
}

const server = await pageServer();
const page = `${server.base}/bench/import/readers.html`;
const WAIT =
  "const done = arguments[0]; const wait = () => window.benchResult ? done(window.benchResult) : setTimeout(wait, 50); wait();";

async function measure(engine) {
  if (engine === "chromium") {
    const browser = await chromiumContext({ width: 1280, height: 800 });
    try {
      const tab = await browser.context.newPage();
      await tab.goto(page);
      await tab.waitForFunction(() => window.benchResult !== undefined, null, { timeout: 600_000 });
      return await tab.evaluate(() => window.benchResult);
    } finally {
      await browser.close();
    }
  }
  const driver = await webkitDriver();
  try {
    const session = await driver.open(page);
    try {
      return await session.script(WAIT);
    } finally {
      await session.close();
    }
  } finally {
    driver.close();
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;
for (const engine of ENGINES) {
  const result = await measure(engine);
  if (result.error) throw new Error(`${engine}: ${result.error}`);
  console.log(
    `${engine}: ${result.words} words, ${result.paragraphs} paragraphs, ${result.headings} headings, ${result.italicRuns} italic runs; ${(result.xmlBytes / 1e6).toFixed(2)} MB of XML`,
  );
  console.log(`  DOMParser alone on the same parts (baseline): ${ms(result.baseline)}`);
  console.log(`  readDocx:                                     ${ms(result.reader)}`);
  console.log(`  ratio readDocx / DOMParser:                   ${(result.reader / result.baseline).toFixed(2)}x`);
}
await server.close();
