// The open book's saves, exported and framed by a worker in a real Chromium.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();
type Take = { held: string; asked: string; inWorker: boolean; round: number; framed: number };
type SnapshotsWindow = Window & { snapshotsTest: { typed(start: "good" | "broken"): Promise<Take[]> } };

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function typed(start: "good" | "broken"): Promise<Take[]> {
  page = await openApp(browser(), { main: "tests/browser/pages/snapshots.ts" });
  await page.waitForFunction(() => (window as { snapshotsReady?: boolean }).snapshotsReady === true, null, {
    timeout: 60_000,
  });
  return page.evaluate((from) => (window as unknown as SnapshotsWindow).snapshotsTest.typed(from), start);
}

describe("the snapshots of the saves", () => {
  it("come from the worker from the first, asked for before it has read the book, each with exactly the text of the moment it was asked for", async () => {
    const takes = await typed("good");
    // The first take waits behind the worker's reading of the book instead of being exported by the page.
    expect(takes.map((take) => take.inWorker)).toEqual([true]);
    for (const take of takes) expect([take.held, take.framed]).toEqual([take.asked, take.round]);
  }, 90_000);

  it("are exported by the page when the worker cannot read the book, still whole", async () => {
    const takes = await typed("broken");
    expect(takes).toHaveLength(5);
    expect(takes.some((take) => take.inWorker)).toBe(false);
    for (const take of takes) expect([take.held, take.framed]).toEqual([take.asked, take.round]);
  }, 90_000);
});
