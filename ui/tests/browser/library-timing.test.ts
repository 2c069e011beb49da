// The library's timed behaviours, in a browser of their own: a page's clock is its context's,
// and a held clock would stop the timers of every later page of that context.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { mounted, openApp, useBrowser } from "./harness";

const browser = useBrowser();

/** The page's clock stands still from now on but for the test's own runs. */
const holdClock = (page: Page) => page.clock.pauseAt(new Date(Date.now() + 1000));

describe("the library's timings", () => {
  it("refuses to remove a too-new row with its toast, for 3.2 s; F2 does nothing there", async () => {
    const library = new FakeLibrary();
    library.add({ id: "new", title: "From the future", tooNew: true });
    const page = await openApp(browser(), { backend: library.handlers(), prepare: (p) => p.clock.install() });
    await mounted(page);
    await page.locator('.row.on[data-kind="tooNew"]').waitFor();
    await holdClock(page);
    await page.keyboard.press("Delete");
    const toast = page.locator(".toast.note");
    expect(await toast.textContent()).toBe("This version of Tansel does not touch this book: update it first.");
    await page.keyboard.press("F2");
    expect(await page.locator(".rename-field").count()).toBe(0);
    await page.clock.runFor(3100);
    expect(await toast.count()).toBe(1);
    await page.clock.runFor(200);
    expect(await toast.count()).toBe(0);
    expect(library.books.has("new")).toBe(true);
    await page.close();
  });

  it("previews a hovered row after 140 ms and gives the chosen one back 180 ms after leaving the list", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "First", updatedAt: "2026-12-15T10:00:00Z" });
    library.add({ id: "b", title: "Second", updatedAt: "2026-12-14T10:00:00Z" });
    const page = await openApp(browser(), { backend: library.handlers(), prepare: (p) => p.clock.install() });
    await mounted(page);
    await page.locator('.row.on[data-row="1"]').waitFor();
    await holdClock(page);
    const hovered = () => page.locator(".pile-panel").getAttribute("data-hovered");
    await page.locator('.row[data-row="2"] .row-title').hover();
    await page.clock.runFor(130);
    expect(await hovered()).toBe("");
    await page.clock.runFor(20);
    expect(await hovered()).toBe("2");
    await page.mouse.move(1200, 20);
    await page.clock.runFor(170);
    expect(await hovered()).toBe("2");
    await page.clock.runFor(20);
    expect(await hovered()).toBe("");
    await page.close();
  });
});
