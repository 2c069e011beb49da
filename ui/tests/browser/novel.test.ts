// The book view's editor on a book-shaped novel in a real Chromium: the text kept off screen is
// skipped, and opening at a stored caret puts a working caret in view.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type Caret = {
  block: string | null;
  offset: number | null;
  collapsed: boolean;
  focused: boolean;
  onScreen: boolean;
  firstParagraph: string;
  middleParagraph: string;
  lastParagraph: string;
};
type Paragraphs = { total: number; atOpening: number; drawn: number; skipped: number };
type NovelWindow = Window & {
  novelTest: {
    paragraphs(): Paragraphs;
    caret(): Caret;
    caretTo(name: string): boolean;
    focusFrom(offset: number): Promise<Caret>;
    placeWhileWriterTypes(offset: number): Promise<Caret>;
  };
};

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function novel(caret?: string, far = false): Promise<Page> {
  const query = [caret ? `caret=${caret}` : "", far ? "far" : ""].filter(Boolean).join("&");
  page = await openApp(browser(), { main: "tests/browser/pages/novel.ts", query });
  await page.waitForFunction(() => (window as { novelReady?: boolean }).novelReady === true, null, { timeout: 60_000 });
  // Two frames: the skipped content's first layout has settled.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page;
}

const caret = () => page.evaluate(() => (window as unknown as NovelWindow).novelTest.caret());
const paragraphs = () => page.evaluate(() => (window as unknown as NovelWindow).novelTest.paragraphs());

describe("a novel of 4,827 paragraphs in parts, chapters and scenes", () => {
  it("opens with the places around the caret drawn, then draws the rest, all but the window's skipped by the browser", async () => {
    await novel("middle-paragraph:5");
    const { total, atOpening, drawn, skipped } = await paragraphs();
    expect(total).toBe(4827);
    // The caret's scene and its neighbours, a few hundred paragraphs at most.
    expect(atOpening).toBeGreaterThan(20);
    expect(atOpening).toBeLessThan(total * 0.1);
    expect(drawn).toBe(total);
    // A window shows a few dozen paragraphs; the places around them are drawn whole.
    expect(skipped).toBeGreaterThan(total * 0.95);
    expect((await caret()).onScreen).toBe(true);
  }, 90_000);

  it("draws a far place at once when the caret is sent into it before its turn, by Ctrl+End or a jump", async () => {
    await novel("part:0", true);
    expect((await paragraphs()).drawn).toBeLessThan(4827 * 0.1);
    await page.keyboard.press("Control+End");
    const end = await caret();
    expect(end).toMatchObject({ block: end.lastParagraph, collapsed: true });
    expect(end.offset).toBeGreaterThan(0);
    expect(await page.evaluate(() => (window as unknown as NovelWindow).novelTest.caretTo("middle-paragraph"))).toBe(
      true,
    );
    const jumped = await caret();
    expect(jumped).toMatchObject({ block: jumped.middleParagraph, offset: 0, collapsed: true });
  }, 90_000);

  it("opened at a caret that names a part, puts a focused caret at the start of its first paragraph, in view", async () => {
    await novel("part:0");
    const at = await caret();
    expect(at).toMatchObject({ block: at.firstParagraph, offset: 0, collapsed: true, focused: true, onScreen: true });
  }, 90_000);

  it("opened at a caret in a paragraph deep in the book, scrolls it into view and focuses there", async () => {
    await novel("middle-paragraph:12");
    const at = await caret();
    expect(at).toMatchObject({ block: at.middleParagraph, offset: 12, collapsed: true, focused: true, onScreen: true });
  }, 90_000);

  it("keeps the caret the writer set when a key is pressed before the stored one is put back, and focuses a lone start as a caret", async () => {
    await novel();
    const kept = await page.evaluate(() => (window as unknown as NovelWindow).novelTest.placeWhileWriterTypes(3));
    expect(kept).toMatchObject({ block: kept.firstParagraph, offset: 3, collapsed: true });
    const focused = await page.evaluate(() => (window as unknown as NovelWindow).novelTest.focusFrom(2));
    expect(focused).toMatchObject({ block: focused.firstParagraph, offset: 2, collapsed: true });
  }, 90_000);
});
