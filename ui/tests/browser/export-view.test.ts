// The export view's paged preview in a real Chromium: only the pages within 300 px of the
// visible area are asked for, scrolling asks for the others, and while a new layout is made the
// tiles keep the pictures they have.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openApp, useBrowser } from "./harness";

vi.setConfig({ testTimeout: 60_000 });
const browser = useBrowser();

const PAGES = 12;
let page: Page;
let asks: { id: number; index: number }[] = [];
let layouts = 0;
let gate: Promise<void> = Promise.resolve();

afterEach(async () => {
  await page?.close();
});

async function openView(): Promise<void> {
  layouts = 0;
  asks = [];
  gate = Promise.resolve();
  page = await openApp(browser(), {
    main: "tests/browser/pages/exportView.ts",
    backend: {
      export_preview: async () => {
        layouts += 1;
        const id = layouts;
        await gate;
        return { json: { id, pages: PAGES } };
      },
      export_page_svg: (call) => {
        const { id, index } = call.json() as { id: number; index: number };
        asks.push({ id, index });
        return {
          json: `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="14"><title>${id}:${index}</title></svg>`,
        };
      },
    },
  });
  await page.waitForFunction(() => (window as { exportReady?: boolean }).exportReady === true);
}

const asked = (id: number) => asks.filter((ask) => ask.id === id).map((ask) => ask.index);

/** The indices of the tiles that lie within 300 px above or below the preview's visible area. */
const near = () =>
  page.evaluate(() => {
    const pane = document.querySelector(".preview")!.getBoundingClientRect();
    return [...document.querySelectorAll<HTMLElement>(".page-tile .sheet")]
      .map((sheet, index) => ({ index, box: sheet.getBoundingClientRect() }))
      .filter(({ box }) => box.bottom >= pane.top - 300 && box.top <= pane.bottom + 300)
      .map(({ index }) => index);
  });

const pictures = () =>
  page
    .locator(".page-tile img")
    .evaluateAll((images) =>
      images.map((image) => decodeURIComponent((image as HTMLImageElement).src).match(/<title>(.*)<\/title>/)?.[1]),
    );

describe("the paged preview", () => {
  it("asks only for the pages near the visible area, and for the others as they scroll near", async () => {
    await openView();
    await page
      .locator(".page-tile")
      .nth(PAGES - 1)
      .waitFor({ state: "attached" });
    const first = await near();
    expect(first.length).toBeLessThan(PAGES);
    await expect.poll(() => asked(1).sort((a, b) => a - b)).toEqual(first);
    await page.locator(".page-tile img").first().waitFor();

    await page.evaluate(async () => {
      const pane = document.querySelector(".preview")!;
      for (let top = 0; top <= pane.scrollHeight; top += 200) {
        pane.scrollTop = top;
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      }
    });
    await expect.poll(() => asked(1).sort((a, b) => a - b)).toEqual([...Array(PAGES).keys()]);
    expect(new Set(asked(1)).size).toBe(asked(1).length); // none asked twice
    expect(await page.locator(".page-tile svg").count()).toBe(0); // pictures, never markup
  });

  it("keeps each tile's picture while the next layout is made, then shows the new one", async () => {
    await openView();
    const onScreen = await (async () => {
      await expect.poll(async () => (await pictures()).length).toBeGreaterThan(0);
      return pictures();
    })();
    expect(onScreen.every((key) => key?.startsWith("1:"))).toBe(true);

    let open!: () => void;
    gate = new Promise((resolve) => (open = resolve));
    await page.getByRole("checkbox", { name: "Title page" }).click();
    await expect.poll(() => layouts).toBe(2);
    expect(await pictures()).toEqual(onScreen);
    open();
    await expect.poll(async () => (await pictures()).map((key) => key?.split(":")[0])).toEqual(onScreen.map(() => "2"));
    expect(await pictures()).toHaveLength(onScreen.length);
  });
});
