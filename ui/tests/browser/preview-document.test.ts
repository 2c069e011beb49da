// The import preview's document in a real Chromium: written by a worker of its own and loaded
// from its snapshot, or by the page when no worker answers; a long content streamed by the worker,
// its opening first. Every road gives the blocks the page writes for the same content.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";
import type { Road } from "./pages/previewDocument";

const browser = useBrowser();
type Written = { book: unknown; texts: [number, string | undefined][] };
type Answer = {
  fromSnapshot: boolean;
  started: number;
  streamed: boolean;
  written?: Written;
  expected?: Written;
  opening?: number;
  chunk?: number;
  failure?: string;
};
type PreviewWindow = Window & { previewTest: { written(road: Road): Promise<Answer> } };

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function written(road: Road): Promise<Answer> {
  page = await openApp(browser(), { main: "tests/browser/pages/previewDocument.ts" });
  await page.waitForFunction(() => (window as { previewReady?: boolean }).previewReady === true, null, {
    timeout: 60_000,
  });
  return page.evaluate((which) => (window as unknown as PreviewWindow).previewTest.written(which), road);
}

describe("the preview's document", () => {
  it.each<[Road, boolean]>([
    ["worker", true],
    ["no worker", false],
    ["worker stops", false],
  ])(
    "by the road '%s' holds the blocks the page writes (from a snapshot: %s)",
    async (road, fromSnapshot) => {
      const answer = await written(road);
      expect([answer.fromSnapshot, answer.started, answer.streamed]).toEqual([fromSnapshot, 1, false]);
      expect(answer.written!.book).toEqual(answer.expected!.book);
      expect(answer.written!.texts).toEqual(answer.expected!.texts);
      expect(answer.written!.texts.length).toBeGreaterThan(20);
    },
    90_000,
  );

  it.each<Road>(["long", "long, worker stops"])(
    "of a long content by the road '%s' has its opening written by the page, then the whole",
    async (road) => {
      const answer = await written(road);
      expect([answer.fromSnapshot, answer.started, answer.streamed, answer.opening]).toEqual([
        false,
        1,
        true,
        answer.chunk,
      ]);
      expect(answer.written!.book).toEqual(answer.expected!.book);
      expect(answer.written!.texts).toEqual(answer.expected!.texts);
    },
    90_000,
  );

  it("of a long content stopped after its opening fails its rest", async () => {
    const answer = await written("long, stopped");
    expect([answer.streamed, answer.failure]).toEqual([true, "the preview's writing was stopped"]);
  }, 90_000);
});
