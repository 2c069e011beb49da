// The "Aa" panel and the face keys as a writer uses them: what the column is drawn with, what the
// book and the last choice keep, when the panel closes, and where the reading place stays.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { ENGLISH_BOOK, openNewBook, startApp, writeStructuredBook } from "./screen";

const browser = useBrowser();

async function openBook(options: { reducedMotion?: boolean } = {}): Promise<Page> {
  const page = await startApp(browser(), new FakeLibrary());
  if (options.reducedMotion) await page.emulateMedia({ reducedMotion: "reduce" });
  // The tests share the browser's storage: each new book starts from the defaults.
  await page.evaluate(() => localStorage.removeItem("tansel.typography.lastChoice"));
  await openNewBook(page, "Salt");
  return page;
}

/** The column's typography variables and the manuscript's paragraph class. */
const columnLook = (page: Page) =>
  page.evaluate(() => {
    const column = document.querySelector<HTMLElement>(".column")!;
    const read = (name: string) => column.style.getPropertyValue(name);
    return {
      font: read("--text-font"),
      size: read("--text-size"),
      leading: read("--text-leading"),
      spacing: read("--paragraph-spacing"),
      width: read("--column-width"),
      paragraphs: document.querySelector(".manuscript")!.className.match(/indent-(\w+)/)?.[1],
    };
  });

const bookTypography = (page: Page) =>
  page.evaluate(() => {
    const hook = (
      window as unknown as {
        __tanselTest: {
          app: { library: { open: { engine: { doc: { getMap(n: string): { get(k: string): unknown } } } } } };
        };
      }
    ).__tanselTest;
    return hook.app.library.open.engine.doc.getMap("tansel").get("typography");
  });

const lastChoice = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("tansel.typography.lastChoice") ?? "null"));
const panelOpen = (page: Page) =>
  page.locator(".typography-panel").evaluate((e) => !e.classList.contains("closed") && !(e as HTMLElement).inert);

describe("the typography panel", () => {
  it("opens from Aa, and each button changes the column, the book and the last choice at once", async () => {
    const page = await openBook();
    expect(await columnLook(page)).toEqual({
      font: "Literata, Georgia, serif",
      size: "17.00px",
      leading: "1.700",
      spacing: "0em",
      width: "640px",
      paragraphs: "english",
    });
    expect(await panelOpen(page)).toBe(false);
    await page.getByRole("button", { name: "Font and layout" }).click();
    expect(await panelOpen(page)).toBe(true);
    expect(await page.getByRole("button", { name: "Font and layout" }).getAttribute("aria-expanded")).toBe("true");

    await page.locator(".face-tile", { hasText: "Machine" }).click();
    await page.getByRole("button", { name: "Small" }).click();
    await page.getByRole("button", { name: "Wide" }).click();
    await page.waitForFunction(
      () => document.querySelector<HTMLElement>(".column")!.style.getPropertyValue("--text-size") === "14.09px",
    );
    expect(await columnLook(page)).toMatchObject({
      font: '"Courier Prime", "Courier New", monospace',
      leading: "1.734",
      width: "760px",
    });
    expect(await page.locator(".face-family").textContent()).toBe("Courier Prime");
    expect(await page.locator(".face-tile[aria-pressed=true]").textContent()).toContain("Machine");
    const chosen = { face: "machine", size: "small", width: "wide", paragraphs: "english", spacing: "tight" };
    expect(await bookTypography(page)).toEqual(chosen);
    expect(await lastChoice(page)).toEqual(chosen);
    await page.close();
  });

  it("shows block paragraphs apart even with tight spacing, which it then cannot choose", async () => {
    const page = await openBook();
    await page.getByRole("button", { name: "Font and layout" }).click();
    await page.getByRole("button", { name: "Block" }).click();
    await page.waitForFunction(() => document.querySelector(".manuscript.indent-block"));
    expect(await columnLook(page)).toMatchObject({ spacing: "0.45em", paragraphs: "block" });
    const spacing = page.getByRole("group", { name: "Spacing" });
    expect(await spacing.getByRole("button", { name: "Tight" }).isDisabled()).toBe(true);
    expect(await spacing.getByRole("button", { name: "Normal" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.locator(".type-help").textContent()).toBe("Block: no indent, space separates the paragraphs.");
    expect(await bookTypography(page)).toMatchObject({ paragraphs: "block", spacing: "tight" });
    await page.getByRole("button", { name: "English" }).click();
    await page.waitForFunction(
      () => document.querySelector<HTMLElement>(".column")!.style.getPropertyValue("--paragraph-spacing") === "0em",
    );
    expect(await spacing.getByRole("button", { name: "Tight" }).getAttribute("aria-pressed")).toBe("true");
    await page.close();
  });

  it("closes on Escape and on a click outside it, not on a click inside it", async () => {
    const page = await openBook();
    const aa = page.getByRole("button", { name: "Font and layout" });
    await aa.click();
    await page.locator(".face-card").click();
    expect(await panelOpen(page)).toBe(true);
    await page.keyboard.press("Escape");
    expect(await panelOpen(page)).toBe(false);
    await aa.click();
    await page.mouse.click(200, 500);
    expect(await panelOpen(page)).toBe(false);
    await aa.click();
    await aa.click();
    expect(await panelOpen(page)).toBe(false);
    await page.close();
  });

  it("takes the plan's room only when the column would not fit between them", async () => {
    const page = await openBook();
    // Wide enough for the narrow column between the plan and the panel (which stands clear of the
    // window's own buttons), not for the normal one.
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.keyboard.press("Control+KeyJ");
    await page.locator(".book-stage.plan-open").waitFor();
    await page.getByRole("button", { name: "Font and layout" }).click();
    await page.locator(".book-stage:not(.plan-open)").waitFor();
    await page.getByRole("button", { name: "Narrow" }).click();
    await page.locator(".book-stage.plan-open").waitFor();
    await page.getByRole("group", { name: "Width" }).getByRole("button", { name: "Normal" }).click();
    await page.locator(".book-stage:not(.plan-open)").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".book-stage.plan-open").waitFor();
    await page.close();
  });
});

describe("the face keys", () => {
  /** The top of the paragraph whose text begins with `start`, relative to the sheet. */
  const topOf = (page: Page, start: string) =>
    page.evaluate((start) => {
      const sheet = document.querySelector(".sheet")!.getBoundingClientRect().top;
      const paragraph = [...document.querySelectorAll(".manuscript [data-block-type=paragraph]")].find((e) =>
        e.textContent!.startsWith(start),
      )!;
      return paragraph.getBoundingClientRect().top - sheet;
    }, start);

  async function scrolledBook(reducedMotion = false): Promise<Page> {
    const page = await openBook({ reducedMotion });
    await page.setViewportSize({ width: 1280, height: 500 });
    await writeStructuredBook(page, ENGLISH_BOOK);
    // The third paragraph of the chapter at the top of the sheet, just below the faded band: the
    // one before it ends above the line where reading starts.
    await page.evaluate(() => {
      const sheet = document.querySelector(".sheet")!;
      const paragraph = [...document.querySelectorAll(".manuscript [data-block-type=paragraph]")].find((e) =>
        e.textContent!.startsWith("By midnight"),
      )!;
      sheet.scrollTop += paragraph.getBoundingClientRect().top - sheet.getBoundingClientRect().top - 90;
    });
    return page;
  }

  it("Alt+3 sets Bitter with a fade, and the paragraph read at the top stays there", async () => {
    const page = await scrolledBook();
    const before = await topOf(page, "By midnight");
    await page.keyboard.press("Alt+Digit3");
    const faded = await page.locator(".manuscript").evaluate((e) => e.getAnimations().length);
    expect(faded).toBeGreaterThan(0);
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLElement>(".column")!.style.getPropertyValue("--text-font") ===
        "Bitter, Georgia, serif",
    );
    expect(await bookTypography(page)).toMatchObject({ face: "slab" });
    await page.waitForFunction(() => document.querySelector(".manuscript")!.getAnimations().length === 0);
    await page.waitForTimeout(650);
    expect(Math.abs((await topOf(page, "By midnight")) - before)).toBeLessThanOrEqual(2);
    expect((await columnLook(page)).size).toBe("16.11px");
    await page.close();
  });

  it("changes the face at once under reduced motion", async () => {
    const page = await scrolledBook(true);
    await page.keyboard.press("Alt+Digit2");
    expect(
      await page.locator(".column").evaluate((e) => (e as HTMLElement).style.getPropertyValue("--text-font")),
    ).toBe("Inter, system-ui, sans-serif");
    expect(await page.locator(".manuscript").evaluate((e) => e.getAnimations().length)).toBe(0);
    expect(await page.locator(".manuscript [data-block-type=paragraph]").first().textContent()).not.toContain("¡");
    // The mono face's family is served under its own name.
    await page.keyboard.press("Alt+Digit4");
    await page.evaluate(() => document.fonts.ready);
    expect(
      await page.evaluate(
        () =>
          document.fonts.check('16px "iA Writer Duo"') &&
          [...document.fonts].some((f) => f.family.replaceAll('"', "") === "iA Writer Duo" && f.status === "loaded"),
      ),
    ).toBe(true);
    await page.close();
  });
});
