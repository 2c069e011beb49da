// The book view as a novelist meets it: how the manuscript is set (indents, spacing, parts,
// chapters and scenes), its language and faces, where the keys go, and what a closing window saves.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { openNewBook, startApp, writeStructuredBook, type BookShape } from "./screen";

const browser = useBrowser();

const SHAPE: BookShape = {
  part: "The Coast",
  chapter: "Roads",
  opening: ["The first paragraph.", "The second paragraph.", "The third paragraph."],
  scenes: [
    { title: "", paragraphs: ["The first scene opens.", "It goes on."] },
    { title: "Night", paragraphs: ["The second scene opens."] },
  ],
  nextPart: "Inland",
};

async function structuredBook(locale = "en-US"): Promise<{ page: Page; library: FakeLibrary }> {
  const library = new FakeLibrary();
  const page = await startApp(browser(), library, { locale, backend: { window_destroy: () => ({ json: null }) } });
  await openNewBook(page, "Two Coasts");
  await writeStructuredBook(page, SHAPE);
  return { page, library };
}

/** Computed values of the element whose text is `text` (a paragraph or a place's title). */
function styleOf(page: Page, text: string, properties: string[], pseudo?: string): Promise<string[]> {
  return page.evaluate(
    ({ text, properties, pseudo }) => {
      const element = [...document.querySelectorAll(".manuscript [data-block-type]")].find(
        (e) => e.textContent === text,
      );
      if (!element) throw new Error(`no block reads ${text}`);
      const style = getComputedStyle(element, pseudo);
      return properties.map((property) => style.getPropertyValue(property));
    },
    { text, properties, pseudo },
  );
}

/** Computed values of the seam of the n-th place (in document order). */
function seamOf(page: Page, n: number, properties: string[], pseudo?: string): Promise<string[]> {
  return page.evaluate(
    ({ n, properties, pseudo }) => {
      const seam = document.querySelectorAll(".manuscript .wyst-region > .wyst-region-seam")[n]!;
      const style = getComputedStyle(seam, pseudo);
      return properties.map((property) => style.getPropertyValue(property));
    },
    { n, properties, pseudo },
  );
}

describe("the manuscript's look", () => {
  it("indents every paragraph but the first of its container, in English; all of them in French; none in the block style", async () => {
    const { page } = await structuredBook();
    const indents = () =>
      Promise.all(
        ["The first paragraph.", "The second paragraph.", "The first scene opens.", "It goes on."].map(
          async (text) => (await styleOf(page, text, ["text-indent"]))[0],
        ),
      );
    // 1.6em of the 17-pixel text of the default typography.
    expect(await indents()).toEqual(["0px", "27.2px", "0px", "27.2px"]);
    const style = (name: string) =>
      page.locator(".manuscript").evaluate((e, name) => e.setAttribute("class", `manuscript indent-${name}`), name);
    await style("french");
    expect(await indents()).toEqual(["27.2px", "27.2px", "27.2px", "27.2px"]);
    await style("block");
    expect(await indents()).toEqual(["0px", "0px", "0px", "0px"]);
    await page.close();
  });

  it("spaces consecutive paragraphs by the typography's spacing, and only those", async () => {
    const { page } = await structuredBook();
    await page.locator(".column").evaluate((e) => e.style.setProperty("--paragraph-spacing", "0.5em"));
    await page.waitForFunction(() => {
      const second = [...document.querySelectorAll(".manuscript [data-block-type]")].find(
        (e) => e.textContent === "The second paragraph.",
      );
      return second && getComputedStyle(second).marginTop === "8.5px";
    });
    expect(await styleOf(page, "The first paragraph.", ["margin-top", "margin-bottom"])).toEqual(["0px", "0px"]);
    expect(await styleOf(page, "The first scene opens.", ["margin-top"])).toEqual(["0px"]);
    await page.close();
  });

  it("makes dialogue lines of typed dashes and sets them with the book's dash, indented and spaced like paragraphs", async () => {
    const { page } = await structuredBook();
    await page.locator(".column").evaluate((e) => e.style.setProperty("--paragraph-spacing", "0.5em"));
    await page.getByText("The third paragraph.").click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("\u2014 Yes.");
    await page.keyboard.press("Enter");
    await page.keyboard.type("No.");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.keyboard.type("After.");
    const types = await page.evaluate(() =>
      ["Yes.", "No.", "After."].map((text) =>
        [...document.querySelectorAll(".manuscript [data-block-type]")]
          .find((e) => e.textContent === text)
          ?.getAttribute("data-block-type"),
      ),
    );
    expect(types).toEqual(["dialogue", "dialogue", "paragraph"]);
    // The dash is drawn, not typed: the line's text is the words alone.
    expect(await styleOf(page, "Yes.", ["content"], "::before")).toEqual(['"\u2014 "']);
    expect(await styleOf(page, "Yes.", ["display", "margin-left"], "::before")).toEqual(["inline", "0px"]);
    // Indented by 1.6em of the 17-pixel text, not hanging; spaced by the paragraph spacing.
    expect(await styleOf(page, "Yes.", ["text-indent", "padding-left", "margin-top", "margin-bottom"])).toEqual([
      "27.2px",
      "0px",
      "8.5px",
      "0px",
    ]);
    expect(await styleOf(page, "After.", ["margin-top"])).toEqual(["8.5px"]);
    await page.locator(".manuscript").evaluate((e) => e.setAttribute("class", "manuscript indent-block"));
    expect(await styleOf(page, "No.", ["text-indent"])).toEqual(["0px"]);
    await page.close();
  });

  it("sets parts larger and wider apart than chapters, both in Geist Serif, with the engine's rules hidden", async () => {
    const { page } = await structuredBook();
    // Places in order: part, chapter, first scene, second scene, second part.
    expect(await seamOf(page, 0, ["margin-top", "margin-bottom"])).toEqual(["0px", "140px"]);
    expect(await seamOf(page, 4, ["margin-top", "margin-bottom", "flex-direction", "row-gap"])).toEqual([
      "180px",
      "140px",
      "column",
      "12px",
    ]);
    expect(await seamOf(page, 1, ["margin-top", "margin-bottom"])).toEqual(["0px", "56px"]);
    expect(await styleOf(page, "The Coast", ["font-size", "font-family", "color"])).toEqual([
      "46px",
      '"Geist Serif", Georgia, serif',
      "rgb(17, 17, 17)",
    ]);
    expect(await styleOf(page, "Roads", ["font-size", "font-weight"])).toEqual(["36px", "400"]);
    const hidden = await page
      .locator(".manuscript .wyst-region-rule")
      .evaluateAll((rules) => rules.map((rule) => getComputedStyle(rule).display));
    expect(new Set(hidden)).toEqual(new Set(["none"]));
    await page.close();
  });

  it("shows a scene as a centred row: no separator for the first of its chapter, “* * *” before the next; an empty title takes no room", async () => {
    const { page } = await structuredBook();
    expect(await seamOf(page, 2, ["content", "margin-top"], "::before")).toEqual(["none", "0px"]);
    expect(await seamOf(page, 3, ["content", "color", "letter-spacing"], "::before")).toEqual([
      '"* * *"',
      "rgb(176, 176, 176)",
      "8.5px",
    ]);
    // 1.4em of the 17-pixel text above and below.
    expect(await seamOf(page, 3, ["margin-top", "margin-bottom", "align-items"])).toEqual([
      "23.8px",
      "23.8px",
      "center",
    ]);
    expect(await styleOf(page, "Night", ["font-size", "color", "text-align"])).toEqual([
      "15px",
      "rgb(138, 138, 138)",
      "center",
    ]);
    const emptyTitle = page.locator(".manuscript .wyst-region").nth(2).locator(".wyst-region-title");
    expect(await emptyTitle.evaluate((e) => e.getBoundingClientRect().height)).toBe(0);
    const labels = await page
      .locator('.manuscript .wyst-region[data-region-level="3"] .wyst-region-label')
      .evaluateAll((all) => all.map((e) => getComputedStyle(e).display));
    expect(labels).toEqual(["none", "none"]);
    await page.close();
  });

  it.each([
    ["en-US", "en", '"Geist Serif"'],
    ["fr-FR", "fr", '"Geist Serif"'],
  ])(
    "started in %s, the page and the manuscript are marked %s, and display text is set in Geist Serif",
    async (locale, lang) => {
      const { page } = await structuredBook(locale);
      expect(await page.evaluate(() => document.documentElement.lang)).toBe(lang);
      expect(await page.locator(".manuscript").getAttribute("lang")).toBe(lang);
      expect(
        await page.locator(".manuscript .wyst-editor").evaluate((e) => e.closest("[lang]")?.getAttribute("lang")),
      ).toBe(lang);
      await page.evaluate(() => document.fonts.ready);
      const loaded = await page.evaluate(() =>
        [...document.fonts]
          .filter((face) => face.family.replaceAll('"', "") === "Geist Serif")
          .map((face) => face.status),
      );
      expect(loaded).toEqual(["loaded"]);
      expect(await page.locator(".title-page").evaluate((e) => getComputedStyle(e).fontFamily)).toBe(
        '"Geist Serif", Georgia, serif',
      );
      await page.close();
    },
  );
});

describe("where the keys go", () => {
  async function writtenBook(): Promise<Page> {
    const page = await startApp(browser(), new FakeLibrary());
    await openNewBook(page, "Notes");
    await page.keyboard.type("It was night.");
    return page;
  }

  // A space would press the focused button: the button's case types a letter first.
  it.each([
    ["a click in the sheet's left margin", (page: Page) => page.mouse.click(60, 400), " More."],
    ["a click on the title page", (page: Page) => page.locator(".title-page").click(), " More."],
    [
      "a focus dropped to the page",
      (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement).blur()),
      " More.",
    ],
    ["a corner button that has the focus", (page: Page) => page.locator(".corner-button").first().focus(), "More."],
  ])("after %s, typed keys reach the manuscript at the caret", async (_, lose, typed) => {
    const page = await writtenBook();
    await lose(page);
    await page.keyboard.type(typed);
    const expected = `It was night.${typed}`;
    await page.waitForFunction(
      (expected) => document.querySelector(".manuscript [data-block-type='paragraph']")?.textContent === expected,
      expected,
      { timeout: 5000 },
    );
    expect(await page.evaluate(() => !!document.activeElement?.closest(".wyst-editor"))).toBe(true);
    await page.close();
  });

  it("Enter still presses the corner button that has the focus", async () => {
    const page = await writtenBook();
    await page.locator(".corner-button").first().focus();
    await page.keyboard.press("Enter");
    await page.locator(".book-stage.plan-open").waitFor();
    expect(await page.locator(".manuscript [data-block-type='paragraph']").textContent()).toBe("It was night.");
    await page.close();
  });
});

describe("closing the window", () => {
  it("holds the close while the open book saves its caret and its figures, then destroys the window", async () => {
    const library = new FakeLibrary();
    const page = await startApp(browser(), library, { backend: { window_destroy: () => ({ json: null }) } });
    await openNewBook(page, "Notes");
    await page.keyboard.type("It was night. The ferry left.");
    const calls: string[] = [];
    page.on("request", (request) => calls.push(new URL(request.url()).pathname.replace("/ipc/", "")));
    const held = await page.evaluate(() =>
      (window as { __tanselEvent?: (name: string, payload: unknown) => boolean }).__tanselEvent?.(
        "window://close-requested",
        null,
      ),
    );
    expect(held).toBe(true);
    await expect.poll(() => calls.includes("window_destroy"), { timeout: 5000 }).toBe(true);
    expect(calls.indexOf("book_save")).toBeGreaterThanOrEqual(0);
    expect(calls.indexOf("book_save")).toBeLessThan(calls.indexOf("window_destroy"));
    const manifest = [...library.books.values()][0]!.manifest;
    expect(manifest).toMatchObject({
      lastSentence: "The ferry left.",
      words: 6,
      caret: { offset: "It was night. The ferry left.".length },
    });
    await page.close();
  });
});
