// Which row the library chooses after a failed opening and after a book is closed; the pile held
// still while a book opens; the create button's hover preview; keys that an unseen dialog must
// not take.
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

/** A book as the first schema left it, which needs a copy kept before it is updated. */
const schemaOneBook = (text: string): Buffer =>
  execFileSync("node", [resolve(import.meta.dirname, "../../../tests/e2e/schema_one_book.mjs"), text]);

const chosenTitle = (page: Page) => page.locator(".row.on .row-title").textContent();
const days = (n: number) => new Date(Date.now() - n * 86_400_000).toISOString();

async function press(page: Page, key: string): Promise<void> {
  await page.keyboard.press(key);
  // Two frames: a choice taken back by an effect would show by then.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

describe("the chosen row", () => {
  it("a failed update lands on its row once; the arrows, N and clicks then move the choice freely", async () => {
    const library = new FakeLibrary();
    library.add({ id: "new", title: "Fresh", updatedAt: days(1) });
    library.add({ id: "old", title: "Ancient", updatedAt: days(30), snapshot: schemaOneBook("Once.") });
    // Without book_keep_before_format the copy cannot be kept: the update fails.
    const page = await startApp(browser(), library);
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await page.locator('.row.on[data-kind="failed"]').waitFor();
    expect(await chosenTitle(page)).toBe("Ancient");
    await press(page, "ArrowUp");
    expect(await chosenTitle(page)).toBe("Fresh");
    await press(page, "n");
    expect(await page.locator(".create.active").count()).toBe(1);
    await page.locator(".row-title", { hasText: "Ancient" }).click();
    await page.locator(".row-title", { hasText: "Fresh" }).click();
    await press(page, "Escape");
    expect(await chosenTitle(page)).toBe("Fresh");
    await page.close();
  });

  it("a too-new book named at launch is not taken for a failed one: the first row is chosen and the arrows work", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "Fresh", updatedAt: days(1) });
    library.add({ id: "z", title: "From the future", tooNew: true, updatedAt: days(9) });
    let taken = false;
    const launch = () => ({ json: taken ? [] : ((taken = true), [library.entry(library.books.get("z")!)]) });
    const page = await startApp(browser(), library, { backend: { library_take_opened: launch } });
    await page.locator('.row.on[data-row="1"]').waitFor();
    expect(await chosenTitle(page)).toBe("Fresh");
    await press(page, "ArrowDown");
    expect(await chosenTitle(page)).toBe("From the future");
    await press(page, "ArrowUp");
    expect(await chosenTitle(page)).toBe("Fresh");
    expect(await page.locator(".row .status").allTextContents()).not.toContain("not opened");
    await page.close();
  });

  it("back from a book, the book just left is the chosen row", async () => {
    const library = new FakeLibrary();
    // Saved now, the book left stays below the one dated in the future.
    library.add({ id: "a", title: "Ahead", updatedAt: "2099-01-01T00:00:00.000Z" });
    const page = await startApp(browser(), library);
    await openNewBook(page, "Behind");
    await page.keyboard.type("A line.");
    await page.locator('.corner-button[aria-label="Library"]').click();
    await page.locator(".row.on").waitFor();
    expect(await chosenTitle(page)).toBe("Behind");
    expect(await page.locator(".row.on").getAttribute("data-row")).toBe("2");
    await page.close();
  });
});

describe("the pile while a book opens", () => {
  it("draws nothing from the end of its nudge until the opening ends, and moves again after a failed one", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "Slow to open", words: 40_000 });
    let asked: () => void = () => {};
    const openingAsked = new Promise<void>((done) => (asked = done));
    let answer: () => void = () => {};
    const answered = new Promise<void>((done) => (answer = done));
    const book_open = async () => {
      asked();
      await answered;
      return { status: 500, text: "the book could not be read" };
    };
    const page = await startApp(browser(), library, { backend: { book_open } });
    // Every frame of the pile draws its sheets through these two calls.
    await page.evaluate(() => {
      const counted = window as unknown as { pileDraws: number };
      counted.pileDraws = 0;
      for (const name of ["drawElements", "drawArrays"] as const) {
        const draw = WebGL2RenderingContext.prototype[name] as (...args: unknown[]) => void;
        WebGL2RenderingContext.prototype[name] = function (this: WebGL2RenderingContext, ...args: unknown[]) {
          counted.pileDraws += 1;
          return draw.apply(this, args);
        } as never;
      }
    });
    const draws = () => page.evaluate(() => (window as unknown as { pileDraws: number }).pileDraws);
    await page.waitForFunction(() => (window as unknown as { pileDraws: number }).pileDraws > 0);
    await page.keyboard.press("Enter");
    // The book's file is read ahead while the pile lifts: its frames stop once the lift is over.
    await openingAsked;
    await page.waitForFunction(
      () => {
        const counted = window as unknown as { pileDraws: number; seen?: number; since?: number };
        if (counted.pileDraws !== counted.seen) [counted.seen, counted.since] = [counted.pileDraws, performance.now()];
        return performance.now() - counted.since! > 300;
      },
      null,
      { polling: 50 },
    );
    const held = await draws();
    await page.waitForTimeout(500);
    expect(await draws()).toBe(held);
    answer();
    // The failure line gives the writer's text of the failure, not the back end's.
    await page.locator(".failure", { hasText: "Tansel could not do this: try again." }).waitFor();
    await page.waitForFunction((held) => (window as unknown as { pileDraws: number }).pileDraws > held, held);
    await page.close();
  });
});

describe("the create button", () => {
  it("hovering the create button previews the new-book zone, and leaving it gives the chosen row back", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "First" });
    const page = await startApp(browser(), library);
    await page.locator('.row.on[data-row="1"]').waitFor();
    const hovered = () => page.locator(".pile-panel").getAttribute("data-hovered");
    await page.locator(".create").hover();
    await expect.poll(hovered).toBe("0");
    await page.mouse.move(1200, 700);
    await expect.poll(hovered).toBe("");
    await page.close();
  });
});

describe("keys the settings dialog must leave alone while it is not shown", () => {
  it("a rename's Escape still cancels the rename after the gear was clicked", async () => {
    const library = new FakeLibrary();
    library.add({ id: "b1", title: "Old title" });
    const page = await startApp(browser(), library);
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.locator("[data-settings-button]").click();
    // The gear opens the settings; Escape closes them, then the writer clicks beside the rows.
    await page.locator(".settings-sheet").waitFor();
    await press(page, "Escape");
    await page.locator(".settings-sheet").waitFor({ state: "detached" });
    await page.locator(".brand").click();
    await press(page, "F2");
    await page.keyboard.type("Thrown away");
    await press(page, "Escape");
    expect(await page.locator(".rename-field").count()).toBe(0);
    expect(await page.locator(".row-title").allTextContents()).toEqual(["Old title"]);
    await page.close();
  });
});
