// The library and book screens in a real browser against an in-memory library back end.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { ENGLISH_BOOK, FRENCH_BOOK, openNewBook, startApp, writeStructuredBook } from "./screen";

const browser = useBrowser();
const ARTIFACTS = process.env.TANSEL_ARTIFACTS ?? "/tmp";

const start = (library: FakeLibrary, locale = "en-US", inShell = false): Promise<Page> =>
  startApp(browser(), library, { locale, inShell });

const shot = async (page: Page, name: string) => {
  await page.evaluate(() => document.fonts.ready);
  await writeFile(join(ARTIFACTS, name), await page.screenshot());
};

const focused = (page: Page) => page.evaluate(() => document.activeElement?.className ?? "");

describe("the library screen", () => {
  it("mounts an empty library with the new-book zone chosen and the title field focused; arrows and Escape change nothing", async () => {
    const page = await start(new FakeLibrary());
    await page.locator(".title-field").waitFor();
    expect(await focused(page)).toContain("title-field");
    for (const key of ["ArrowDown", "Escape", "ArrowUp"]) await page.keyboard.press(key);
    expect(await page.locator(".create.active").count()).toBe(1);
    expect(await page.locator(".row").count()).toBe(0);
    await page.close();
  });

  it("creates a book from the typed title, chooses its row and opens it on Enter", async () => {
    const library = new FakeLibrary();
    const page = await start(library);
    await page.locator(".title-field").fill("Le Horla");
    await page.keyboard.press("Enter");
    await page.locator('.row.on[data-row="1"]').waitFor();
    expect(await page.locator(".row.on .row-title").textContent()).toBe("Le Horla");
    expect([...library.books.values()].map((book) => book.manifest.title)).toEqual(["Le Horla"]);
    expect(await page.locator(".title-field").count()).toBe(0);
    await page.keyboard.press("Enter");
    await page.locator(".book-stage .title-page").waitFor();
    expect(await page.locator(".title-page").textContent()).toBe("Le Horla");
    await page.close();
  });

  it("F2 then Enter renames the chosen row; Escape cancels a rename; Duplicate makes the copy's title", async () => {
    const library = new FakeLibrary();
    library.add({ id: "b1", title: "Old title", words: 1200, lastSentence: "It rained." });
    const page = await start(library);
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.keyboard.press("F2");
    expect(await focused(page)).toContain("rename-field");
    await page.keyboard.type("New title");
    await page.keyboard.press("Enter");
    await page.locator(".row-title", { hasText: "New title" }).waitFor();
    expect(library.books.get("b1")!.manifest.title).toBe("New title");

    await page.keyboard.press("F2");
    await page.keyboard.type("Thrown away");
    await page.keyboard.press("Escape");
    expect(await page.locator(".row-title").allTextContents()).toEqual(["New title"]);

    await page.locator('.row[data-row="1"] .act').click();
    await page.locator('.menu [role="menuitem"]', { hasText: "Duplicate" }).click();
    await page.locator(".row-title", { hasText: "New title (copy)" }).waitFor();
    expect(library.books.get("b1-copy")!.manifest.title).toBe("New title (copy)");
    expect(await page.locator(".row.on .row-title").textContent()).toBe("New title (copy)");
    await page.close();
  });
});

describe("the book screen", () => {
  it("toggles the plan with Mod+J, hides the chrome while typing and brings it back on a mouse move", async () => {
    const library = new FakeLibrary();
    const page = await start(library);
    await page.locator(".title-field").fill("Notes");
    await page.keyboard.press("Enter");
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.keyboard.press("Enter");
    await page.locator(".manuscript .wyst-editor").waitFor();
    await page.locator(".manuscript .wyst-editor").click();
    await page.keyboard.type("It was night.");
    await page.locator(".book-stage.typing").waitFor();
    // Both corners, the plan and library buttons and "Aa".
    expect(
      await page.locator(".corner").evaluateAll((all) => all.map((e) => getComputedStyle(e).pointerEvents)),
    ).toEqual(["none", "none"]);
    await page.mouse.move(600, 400);
    await page.mouse.move(610, 400);
    await page.waitForFunction(() => !document.querySelector(".book-stage.typing"));

    const sheetLeft = () => page.locator(".sheet").evaluate((e) => e.getBoundingClientRect().left);
    expect(await sheetLeft()).toBe(0);
    await page.keyboard.press("Control+KeyJ");
    await page.locator(".book-stage.plan-open").waitFor();
    await page.waitForFunction(() => document.querySelector(".sheet")!.getBoundingClientRect().left === 288);
    const column = await page.locator(".column").evaluate((e) => e.getBoundingClientRect().width);
    expect(column).toBe(640 + 96);
    await page.keyboard.press("Control+KeyJ");
    await page.waitForFunction(() => !document.querySelector(".book-stage.plan-open"));

    await page.waitForFunction(
      () => document.querySelector(".save-status")?.getAttribute("data-status") === "saved",
      null,
      { timeout: 20_000 },
    );
    expect(await page.locator(".save-status").textContent()).toContain("Saved");
    expect(library.saves).toBeGreaterThan(0);
    await page.close();
  });
});

describe("place labels", () => {
  it("shows a part numbered in roman figures by its label, a chapter by the engine's own", async () => {
    const page = await start(new FakeLibrary());
    await page.locator(".title-field").fill("Two Coasts");
    await page.keyboard.press("Enter");
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.keyboard.press("Enter");
    await page.locator(".manuscript .wyst-editor").waitFor();
    await page.evaluate(async () => {
      type Engine = {
        insertPending(type: string, props: object, parent?: string): { id: string };
        transact(change: () => unknown): Promise<void>;
      };
      const hook = (window as unknown as { __tanselTest: { app: { library: { open: { engine: Engine } } } } })
        .__tanselTest;
      const engine = hook.app.library.open.engine;
      engine.insertPending("region", { regionType: "part", text: "The Coast" });
      const second = engine.insertPending("region", { regionType: "part", text: "Inland" });
      engine.insertPending("region", { regionType: "chapter", text: "Roads" }, second.id);
      await engine.transact(() => undefined);
    });
    await page.waitForFunction(() => document.querySelectorAll(".wyst-region-label[data-tansel-prefix]").length === 2);
    const labels = await page
      .locator(".manuscript .wyst-region-label")
      .evaluateAll((elements) =>
        elements.map((e) => [
          e.getAttribute("data-tansel-prefix"),
          getComputedStyle(e, "::before").content,
          e.textContent,
        ]),
      );
    expect(labels.map(([prefix]) => prefix)).toEqual([
      expect.stringMatching(/ I$/),
      expect.stringMatching(/ II$/),
      null,
    ]);
    expect(labels[1]![1]).toBe(JSON.stringify(labels[1]![0]));
    expect(labels[2]![2]).toMatch(/1/);
    await page.close();
  });
});

describe("screenshots at 1280 × 800", () => {
  it.each([
    ["en", "en-US", "The Salt Road", ENGLISH_BOOK],
    ["fr", "fr-FR", "La Route du sel", FRENCH_BOOK],
  ])(
    "of both screens in %s",
    async (name, locale, title, shape) => {
      const library = new FakeLibrary();
      library.add({
        id: "b",
        title: "Winter Letters",
        words: 12_500,
        lastSentence: "Snow again.",
        updatedAt: new Date(Date.now() - 5 * 86400e3).toISOString(),
      });
      library.add({ id: "c", title: "An Old Draft", tooNew: true, updatedAt: "2026-01-02T10:00:00Z" });
      const page = await startApp(browser(), library, { locale, inShell: true });
      await page.locator('.row.on[data-row="1"]').waitFor();
      await openNewBook(page, title);
      await writeStructuredBook(page, shape);
      await page.mouse.move(700, 500);
      await page.mouse.move(720, 500);
      await page.waitForFunction(
        () => document.querySelector(".save-status")?.getAttribute("data-status") === "saved",
        null,
        { timeout: 20_000 },
      );
      await shot(page, `book-${name}.png`);
      await page.locator(".sheet").evaluate((sheet) => sheet.scrollBy(0, 560));
      await shot(page, `book-${name}-scenes.png`);
      await page.locator(`.corner-button[aria-label="${name === "fr" ? "Bibliothèque" : "Library"}"]`).click();
      await page.locator('.row.on[data-row="1"]').waitFor();
      await page.waitForTimeout(1000);
      await shot(page, `library-${name}.png`);
      await page.close();
    },
    90_000,
  );
});
