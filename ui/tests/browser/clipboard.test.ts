// Copy, cut and paste between two book editors in a real Chromium, through the system
// clipboard and the browser's own copy, cut and paste keys.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type Shape = [string, string, Record<string, unknown>?, Shape?][];
type End = [number, number];
type Helpers = { texts(): string[]; types(): string[]; select(a: End, f?: End): void };
type TestWindow = Window & { wystTest: Record<"a" | "b", Helpers>; books: Record<"a" | "b", any>; __pasted?: number };

// The page imports the whole book editor twice over: its first load in a run can take most of the default budget.
const PAGE_BUDGET = { timeout: 60_000 };

let page: Page;
afterEach(async () => {
  await page?.close();
});

const place = (regionType: string, title: string, children: Shape): Shape[number] => [
  "region",
  title,
  { regionType },
  children,
];
const bold = (insert: string) => ({ insert, attributes: { bold: true } });
const italic = (insert: string) => ({ insert, attributes: { italic: true } });

async function twoBooks(a: Shape, b: Shape): Promise<Page> {
  const context = browser();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const query = `a=${encodeURIComponent(JSON.stringify(a))}&b=${encodeURIComponent(JSON.stringify(b))}`;
  page = await openApp(context, {
    main: "tests/browser/pages/twoBooks.ts",
    query,
    prepare: async (opened) => opened.setDefaultNavigationTimeout(PAGE_BUDGET.timeout),
  });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  return page;
}

const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 20)))),
  );
const texts = (book: "a" | "b") =>
  page.evaluate((name) => (window as unknown as TestWindow).wystTest[name].texts(), book);
const types = (book: "a" | "b") =>
  page.evaluate((name) => (window as unknown as TestWindow).wystTest[name].types(), book);
async function select(book: "a" | "b", anchor: End, focus?: End): Promise<void> {
  await page.locator(`#book-${book} [data-wyst-root]`).focus();
  await page.evaluate(
    ([name, a, f]) =>
      (window as unknown as TestWindow).wystTest[name as "a" | "b"].select(a as End, f as End | undefined),
    [book, anchor, focus] as const,
  );
  await settle();
}

/** Every block of a book as its type, its place type (a paragraph's: its place's) and its runs, in document order. */
const runs = (book: "a" | "b") =>
  page.evaluate((name) => {
    const walk = (blocks: any[]): unknown[] =>
      blocks.flatMap((block) => [
        [
          block.type,
          block.regionType ?? block.parent?.regionType ?? null,
          block.textBehavior?.container.toDelta() ?? null,
        ],
        ...walk(block.children ?? []),
      ]);
    return walk((window as unknown as TestWindow).books[name as "a" | "b"].children);
  }, book);

const PARAGRAPHS: Shape = [
  ["paragraph", "", { delta: [{ insert: "The " }, bold("first"), { insert: " one" }] }],
  ["paragraph", "", { delta: [italic("Second"), { insert: " one" }] }],
  ["paragraph", "Third one"],
];

describe("copy and paste between books", PAGE_BUDGET, () => {
  it("carries three paragraphs with their marks into a place of another book, leaving its places as they were", async () => {
    await twoBooks(
      [place("chapter", "Source", [place("scene", "", PARAGRAPHS)])],
      [place("chapter", "Target", [place("scene", "", [["paragraph", "Before after"]])])],
    );
    // Book A: chapter 0, scene 1, paragraphs 2..4; from "first" to "Third".
    await select("a", [2, 4], [4, 5]);
    await page.keyboard.press("Control+C");
    await select("b", [2, 7]);
    await page.evaluate(() =>
      document.addEventListener(
        "paste",
        (event) => Object.assign(window, { __plain: event.clipboardData?.getData("text/plain") }),
        { capture: true, once: true },
      ),
    );
    await page.keyboard.press("Control+V");
    await settle();
    expect(await page.evaluate(() => (window as { __plain?: string }).__plain)).toBe(
      "**first** one\n\n*Second* one\n\nThird",
    );
    expect(await texts("b")).toEqual(["Target", "", "Before first one", "Second one", "Thirdafter"]);
    expect(await runs("b")).toEqual([
      ["region", "chapter", [{ insert: "Target" }]],
      ["region", "scene", []],
      ["paragraph", "scene", [{ insert: "Before " }, bold("first"), { insert: " one" }]],
      ["paragraph", "scene", [italic("Second"), { insert: " one" }]],
      ["paragraph", "scene", [{ insert: "Thirdafter" }]],
    ]);
    expect(await texts("a")).toEqual(["Source", "", "The first one", "Second one", "Third one"]);
  });

  it("cuts over a block the clipboard cannot carry without deleting it, and cuts the rest", async () => {
    await twoBooks(
      [
        ["paragraph", "Alpha"],
        ["paragraph", "Omega"],
      ],
      [["paragraph", ""]],
    );
    await page.evaluate(async () => {
      const wyst = (window as unknown as TestWindow).books.a;
      const node = wyst.tree.createNode(undefined, 1);
      node.data.set("type", "gallery");
      await wyst.transact(() => undefined);
    });
    await settle();
    await select("a", [0, 2], [2, 2]);
    await page.keyboard.press("Control+X");
    await settle();
    expect(await types("a")).toEqual(["paragraph", "gallery", "paragraph"]);
    expect(await texts("a")).toEqual(["Alpha", "<gallery>", "Omega"]);
    await select("b", [0, 0]);
    await page.keyboard.press("Control+V");
    await settle();
    expect(await texts("b")).toEqual(["pha", "Om"]);

    // Without the unknown block the same cut deletes, and the paste brings the text back.
    await select("a", [0, 2], [0, 5]);
    await page.keyboard.press("Control+X");
    await settle();
    expect(await texts("a")).toEqual(["Al", "<gallery>", "Omega"]);
    await page.keyboard.press("Control+V");
    await settle();
    expect(await texts("a")).toEqual(["Alpha", "<gallery>", "Omega"]);
  });
});

describe("pasting from other programs", PAGE_BUDGET, () => {
  it("reads pasted HTML without loading its images or running its handlers; the image becomes a block", async () => {
    await twoBooks([["paragraph", "Text"]], [["paragraph", ""]]);
    const requests: string[] = [];
    page.on("request", (request) => {
      if (request.url().includes("nope")) requests.push(request.url());
    });
    await page.evaluate(async () => {
      const html = '<p>x<img src="nope" onerror="window.__pasted=1"></p>';
      await navigator.clipboard.write([new ClipboardItem({ "text/html": new Blob([html], { type: "text/html" }) })]);
    });
    await select("a", [0, 4]);
    await page.keyboard.press("Control+V");
    await settle();
    await page.waitForTimeout(200);
    expect(await texts("a")).toEqual(["Textx", "<image>"]);
    expect(await page.evaluate(() => (window as unknown as TestWindow).__pasted)).toBeUndefined();
    // The only load of the address is the drawn image block's own, with no handler attached.
    expect(requests.length).toBeLessThanOrEqual(1);
    expect(await page.locator("#book-a figure.wyst-image img").getAttribute("onerror")).toBeNull();
  });

  it("pastes plain text as paragraphs, one undo taking them away", async () => {
    await twoBooks([["paragraph", "Head tail"]], [["paragraph", ""]]);
    await page.evaluate(() => navigator.clipboard.writeText("one\r\ntwo\n\nthree"));
    await select("a", [0, 5]);
    await page.keyboard.press("Control+V");
    await settle();
    expect(await texts("a")).toEqual(["Head one", "two", "threetail"]);
    await page.keyboard.press("Control+Z");
    await settle();
    expect(await texts("a")).toEqual(["Head tail"]);
  });
});
