// The import review in a real Chromium, mounted on the analysis of small manuscripts: the
// questions over the text and their answers, the plan's head and doubts, the drawers and their
// confirmations, the cards and keys, the autosave as a pending import and "Create the book".
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { readPlainText } from "../../src/import/plainText";
import type { ManuscriptRead } from "../../src/import/record";
import { manuscript, para, prose } from "../import/analysis/fixtures";
import { FakeLibrary } from "./fakeLibrary";
import { mounted, openApp, useBrowser, type CommandCall } from "./harness";

vi.setConfig({ testTimeout: 60_000 });
const browser = useBrowser();

const long = (seed: number) => prose(320, "en", seed);
const lines = (...text: string[]) => readPlainText(text.join("\n"));

/** Three chapters each set off by one blank line: the analysis is only fairly sure of them. */
const likelyChapters = (): ManuscriptRead =>
  lines(
    "A few words before.",
    "",
    "Chapter 1",
    "",
    long(1),
    "",
    "Chapter 2",
    "",
    long(2),
    "",
    "Chapter 3",
    "",
    long(3),
  );
/** Two short lines after page breaks: possible chapters the analysis did not apply. */
const pageBreaks = (): ManuscriptRead =>
  manuscript([
    para(prose(450, "en", 0)),
    para("The Harbour", { pageBreakBefore: true }),
    para(prose(450, "en", 1)),
    para("Night Falls", { pageBreakBefore: true }),
    para(prose(450, "en", 2)),
  ]);
/** A table of contents, a closing mark and extra blank lines once. */
const withMatter = (): ManuscriptRead =>
  lines(
    "Contents",
    "",
    "Chapter 1 ..... 3",
    "Chapter 2 ..... 9",
    "Chapter 3 ..... 14",
    "",
    "",
    "Chapter 1",
    "",
    long(1),
    "",
    "",
    "",
    long(4),
    "",
    "",
    "Chapter 2",
    "",
    long(2),
    "",
    "",
    "Chapter 3",
    "",
    long(3),
    "",
    "THE END",
  );

type Saved = { meta: Record<string, unknown>; read: unknown };

let page: Page;
afterEach(async () => {
  await page?.close();
});

function decodePending(body: Buffer): Saved {
  const metaLength = body.readUInt32LE(0);
  const meta = JSON.parse(body.subarray(4, 4 + metaLength).toString("utf8"));
  const readLength = body.readUInt32LE(4 + metaLength);
  const read = JSON.parse(body.subarray(8 + metaLength, 8 + metaLength + readLength).toString("utf8"));
  return { meta, read };
}

async function review(read: ManuscriptRead): Promise<{ library: FakeLibrary; saves: Saved[]; drops: CommandCall[] }> {
  const library = new FakeLibrary();
  const saves: Saved[] = [];
  const drops: CommandCall[] = [];
  page = await openApp(browser(), {
    main: "tests/browser/pages/review.ts",
    backend: {
      ...library.handlers(),
      import_pending_save: (call) => {
        saves.push(decodePending(call.body!));
        return { json: null };
      },
      import_pending_drop: (call) => {
        drops.push(call);
        return { json: null };
      },
    },
  });
  await mounted(page);
  await page.evaluate(
    (shown) => (window as unknown as { reviewTest: { start(read: unknown): Promise<void> } }).reviewTest.start(shown),
    read as never,
  );
  await page.locator(".review-bar").waitFor();
  await page.locator(".manuscript .wyst-editor").waitFor();
  return { library, saves, drops };
}

const questionTexts = () => page.locator(".question .question-text").allTextContents();
const count = () => page.locator(".review-count").textContent();
const planRows = () =>
  page
    .locator(".plan .row")
    .evaluateAll((rows) =>
      rows.map(
        (row) =>
          row.querySelector(".row-name")!.textContent!.replace(/\s+/g, " ").trim() +
          (row.querySelector(".doubt") ? " ?" : ""),
      ),
    );
const possibleRows = async () =>
  (await page.locator(".plan .row.possible").allTextContents()).map((text) => text.replace(/\s+/g, " ").trim());
const question = (text: string) => page.locator(".question", { hasText: text });
const rectOf = (selector: string, index = 0) => page.locator(selector).nth(index).boundingBox();

/** The column's text blocks that a question's box covers. */
function coveredBlocks(): Promise<string[]> {
  return page.evaluate(() => {
    const boxes = [...document.querySelectorAll(".question")].map((q) => q.getBoundingClientRect());
    const lines = [
      ...document.querySelectorAll(".manuscript [data-block-type=paragraph], .manuscript .wyst-region-title"),
    ];
    return lines
      .filter((line) => {
        const box = line.getBoundingClientRect();
        return boxes.some((q) => q.bottom > box.top + 1 && q.top < box.bottom - 1 && box.height > 0);
      })
      .map((line) => (line.textContent ?? "").slice(0, 20));
  });
}

describe("the questions about places", () => {
  it("asks about likely chapters without covering text, and each answer settles one", async () => {
    const { library, saves, drops } = await review(likelyChapters());
    expect(await page.locator(".review-pill").textContent()).toBe(
      "Preview of manuscript.docx · nothing is created before you click",
    );
    await expect.poll(questionTexts).toEqual([1, 2, 3].map((n) => `Read as Chapter · the file says Chapter ${n}`));
    expect(await count()).toBe("3 lines to check");
    await expect.poll(planRows).toEqual(["1 block", "1 Chapter 1 ?", "2 Chapter 2 ?", "3 Chapter 3 ?"]);
    await expect.poll(coveredBlocks).toEqual([]);

    // "Yes": the question and its gap go, one line less to check.
    const firstPlace = page.locator(".manuscript .wyst-region").first();
    expect(await firstPlace.evaluate((element) => (element as HTMLElement).style.marginTop)).not.toBe("");
    await question("Chapter 1").getByRole("button", { name: "Yes" }).click();
    await expect.poll(count).toBe("2 lines to check");
    await expect.poll(() => firstPlace.evaluate((element) => (element as HTMLElement).style.marginTop)).toBe("");
    expect(await question("Chapter 1").count()).toBe(0);

    // "No, it is text": the second chapter's line joins the first chapter's text.
    await question("Chapter 2").getByRole("button", { name: "No, it is text" }).click();
    await expect.poll(count).toBe("1 line to check");
    await expect.poll(() => page.locator(".plan .row[data-place]").count()).toBe(2);
    expect(await page.locator(".manuscript [data-block-type=paragraph]", { hasText: /^Chapter 2$/ }).count()).toBe(1);

    // "A part": retyping the place settles its question too.
    await question("Chapter 3").getByRole("button", { name: "A part" }).click();
    await expect.poll(count).toBe("everything is checked");
    await expect.poll(() => page.evaluate(() => document.querySelectorAll(".question").length)).toBe(0);
    await expect.poll(coveredBlocks).toEqual([]);

    // Renamed in the plan's head, the author typed, then Enter outside the text creates at once.
    await page.locator(".review-head .plan-title").dblclick();
    const titleField = page.getByLabel("Title of the book", { exact: true });
    expect(
      await titleField.evaluate((field) => [
        (field as HTMLInputElement).selectionStart,
        (field as HTMLInputElement).selectionEnd,
      ]),
    ).toEqual([0, "The Keeper".length]);
    await titleField.fill("  The Lighthouse  ");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".title-page").textContent()).toBe("The Lighthouse");
    await page.locator(".review-author input").fill("Jean Dupont");
    await page.locator(".review-author input").blur();
    await expect.poll(() => saves.at(-1)?.meta.author, { timeout: 5000 }).toBe("Jean Dupont");
    const last = saves.at(-1)!.meta;
    expect(last).toMatchObject({
      version: 1,
      title: "The Lighthouse",
      fileName: "manuscript.docx",
      formatKey: "docx",
      author: "Jean Dupont",
      points: 0,
      edited: true,
      drawer: null,
    });
    expect((last.blockIds as unknown[]).length).toBeGreaterThan(3);
    expect((last.baseline as unknown[]).length).toBe(3);

    await page.locator(".plan .row[data-place]").first().click();
    await page.locator(".plan .row[data-place]").first().focus();
    await page.keyboard.press("Enter");
    await page.locator(".book-stage:not(:has(.review-bar))").waitFor();
    const created = [...library.books.values()];
    expect(created.map((book) => book.manifest.title)).toEqual(["The Lighthouse"]);
    expect(created[0]!.manifest.words).toBeGreaterThan(900);
    expect(drops.length).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem("tansel.export.author"))).toBe("Jean Dupont");
    const texts = await page.evaluate(() =>
      (window as unknown as { __tanselTest: { openTexts(): string[] } }).__tanselTest.openTexts(),
    );
    expect(texts.slice(0, 4)).toEqual(["A few words before.", "", expect.stringMatching(/^Along/), "Chapter 2"]);
  });
});

describe("the cards and the keys", () => {
  it("shows the undecided points before creating, backs out one step per Escape, and resumes later", async () => {
    const { saves, library } = await review(likelyChapters());
    await expect.poll(count).toBe("3 lines to check");
    await page.locator(".title-page").click();
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Enter");
    const card = page.getByRole("dialog", { name: "Undecided points" });
    await card.waitFor();
    expect(await card.locator("h2").textContent()).toBe("3 undecided points");
    // Under the button that opened it, its right edge on the button's.
    const button = (await page.getByRole("button", { name: /^Create the book/ }).boundingBox())!;
    await expect
      .poll(async () => {
        const box = (await card.boundingBox())!;
        return [box.y >= button.y + button.height, Math.round(box.x + box.width - (button.x + button.width))];
      })
      .toEqual([true, 0]);
    expect(await card.locator(".review-point").allTextContents()).toEqual(
      [1, 2, 3].map((n) => `? Chapter ${n} · read as Chapter`),
    );
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent?.trim())).toBe("Create anyway ↵");
    await page.keyboard.press("Escape");
    await expect.poll(() => card.count()).toBe(0);

    // The drawer closes before the review is asked to leave.
    await page.locator("[data-drawer=suggest]").click();
    expect(await page.locator("[data-drawer=suggest]").getAttribute("aria-expanded")).toBe("true");
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Escape");
    expect(await page.locator("[data-drawer=suggest]").getAttribute("aria-expanded")).toBe("false");
    expect(await page.locator(".review-card").count()).toBe(0);
    await page.keyboard.press("Escape");
    const leave = page.getByRole("dialog", { name: "Close the import" });
    await leave.waitFor();
    expect(await leave.textContent()).toContain("The import waits for you in the library, as you leave it.");
    const before = saves.length;
    await page.keyboard.press("Enter");
    await expect.poll(() => saves.length).toBe(before + 1);
    expect(saves.at(-1)!.meta).toMatchObject({ points: 3, answered: [], title: "The Keeper", edited: false });
    await expect
      .poll(() =>
        page.evaluate(
          () => (window as unknown as { reviewTest: { imports: { left: number } } }).reviewTest.imports.left,
        ),
      )
      .toBe(1);
    await page.locator(".review-bar").waitFor({ state: "detached" });
    expect(library.books.size).toBe(0);
  });

  it("leaves Escape on a plan row to the review, which asks to leave", async () => {
    await review(likelyChapters());
    await page.locator(".plan .row[data-place]").first().waitFor();
    await page.locator(".plan .row[data-place]").first().focus();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Close the import" }).waitFor();
  });

  it("goes from a point of the card to its question, and creates anyway", async () => {
    const { library } = await review(likelyChapters());
    await page.getByRole("button", { name: /^Create the book/ }).click();
    await page.getByRole("button", { name: "Chapter 3 · read as Chapter" }).click();
    await expect.poll(() => page.locator(".review-card").count()).toBe(0);
    await expect
      .poll(() =>
        question("Chapter 3").evaluate((element) => {
          const box = element.getBoundingClientRect();
          return box.top > 0 && box.bottom < innerHeight;
        }),
      )
      .toBe(true);
    await page.getByRole("button", { name: /^Create the book/ }).click();
    await page.getByRole("button", { name: /^Create anyway/ }).click();
    await page.locator(".book-stage:not(:has(.review-bar))").waitFor();
    expect([...library.books.values()].map((book) => book.manifest.title)).toEqual(["The Keeper"]);
  });
});

describe("possible chapters", () => {
  it("shows them in the plan and the text, and makes one a chapter titled by its line", async () => {
    await review(pageBreaks());
    await expect
      .poll(questionTexts)
      .toEqual([
        "A chapter here? A short line after a page break.",
        "A chapter here? A short line after a page break.",
      ]);
    expect(await page.locator(".plan-empty").textContent()).toBe(
      "No chapter found. Drag the text in, or create the book as it is.",
    );
    expect(await possibleRows()).toEqual(["The Harbour ?", "Night Falls ?"]);
    await expect.poll(coveredBlocks).toEqual([]);

    await page.locator(".plan .row.possible", { hasText: "Night Falls" }).click();
    await expect
      .poll(() =>
        page.evaluate(
          () => document.getSelection()?.anchorNode?.parentElement?.closest("[data-block-type]")?.textContent,
        ),
      )
      .toBe("Night Falls");

    await question("A chapter here?").first().getByRole("button", { name: "Yes, a chapter" }).click();
    await expect
      .poll(() => page.locator(".plan .row[data-place] .row-text").allTextContents())
      .toEqual(["The Harbour"]);
    expect(await page.locator(".manuscript [data-block-type=paragraph]", { hasText: /^The Harbour$/ }).count()).toBe(0);
    expect(await possibleRows()).toEqual(["Night Falls ?"]);
    await question("A chapter here?").getByRole("button", { name: "No" }).click();
    await expect.poll(count).toBe("everything is checked");
  });
});

describe("the drawers", () => {
  it("lists the matter left aside and the suggestions, and asks before redoing an edited preview", async () => {
    await review(withMatter());
    await page.locator("[data-drawer=aside]").click();
    const aside = page.getByRole("region", { name: "Left aside" });
    expect(await aside.locator(".review-item-text").allTextContents()).toEqual([
      "The closing mark THE END, # # #…",
      "The table of contents 4 lines, Tansel rebuilds it",
    ]);
    const keepToc = aside.getByRole("switch", { name: "Keep: The table of contents" });
    expect(await keepToc.getAttribute("aria-checked")).toBe("false");
    expect(await aside.getByRole("switch").count()).toBe(1);

    await page.locator("[data-drawer=suggest]").click();
    const suggest = page.getByRole("region", { name: "To decide" });
    expect(await suggest.locator("b").textContent()).toBe("Extra blank lines, once");
    expect(await suggest.locator(".review-sample").textContent()).toMatch(/^⏎ ⏎ {2}\S.{0,38}…$/u);
    const apply = suggest.getByRole("switch", { name: "Apply: Extra blank lines, once" });

    // The writer types in the preview: turning the suggestion on first asks.
    await page.locator(".manuscript [data-block-type=paragraph]").first().click();
    await page.keyboard.type("Typed. ");
    await apply.click();
    await expect
      .poll(() => suggest.locator(".review-redo span").textContent())
      .toBe("Apply redoes the preview: your changes will be lost");
    expect(await page.locator(".manuscript").textContent()).toContain("Typed.");
    await suggest.getByRole("button", { name: "Cancel" }).click();
    expect(await suggest.locator(".review-redo").count()).toBe(0);
    await apply.click();
    await suggest.getByRole("button", { name: "Redo" }).click();
    await expect.poll(() => apply.getAttribute("aria-checked")).toBe("true");
    // The new preview is written off the page's thread: it replaces the typed one once written.
    await expect.poll(() => page.locator(".manuscript").textContent()).not.toContain("Typed.");
    await expect.poll(() => page.locator(".manuscript [data-block-type=region]").count()).toBeGreaterThan(3);

    // Not edited since: keeping the table of contents redoes the preview at once.
    await page.locator("[data-drawer=aside]").click();
    await aside.getByRole("switch", { name: "Keep: The table of contents" }).click();
    await expect
      .poll(() => aside.getByRole("switch", { name: "Keep: The table of contents" }).getAttribute("aria-checked"))
      .toBe("true");
    await expect.poll(() => page.locator(".manuscript").textContent()).toContain("Chapter 2 ..... 9");
  });
});
