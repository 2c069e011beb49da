// Lists typed in a real Chromium: the markers that start a list, Tab and Shift+Tab, Enter and
// Backspace in items, Ctrl+Enter on to-do items, and a hyphen and a space in the book's editor.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type End = [number, number];
type TestWindow = Window & { wystTest: { select(anchor: End, focus?: End): void } };

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function open(main: string, shape: unknown): Promise<Page> {
  page = await openApp(browser(), { main, query: `shape=${encodeURIComponent(JSON.stringify(shape))}` });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );

/** The document as indented lines: "list ordered 3", "item [x] text", "paragraph text". */
function outline(): Promise<string[]> {
  return page.evaluate(() => {
    type Block = {
      type: string;
      children?: Block[];
      textBehavior?: { text: string };
      listType?: string;
      start?: number;
      isTodo?: boolean;
      checked?: boolean;
    };
    const lines: string[] = [];
    const walk = (blocks: Block[], depth: number) => {
      for (const block of blocks) {
        const pad = "  ".repeat(depth);
        if (block.type === "list")
          lines.push(`${pad}list ${block.listType}${block.start === undefined ? "" : ` ${block.start}`}`);
        else if (block.type === "list-item")
          lines.push(
            `${pad}item ${block.isTodo ? (block.checked ? "[x] " : "[ ] ") : ""}${block.textBehavior!.text}`.trimEnd(),
          );
        else lines.push(`${pad}${block.type} ${block.textBehavior?.text ?? ""}`.trimEnd());
        if (block.type !== "paragraph") walk(block.children ?? [], depth + 1);
      }
    };
    walk((window as unknown as { wyst: { children: Block[] } }).wyst.children, 0);
    return lines;
  });
}

/** Types key by key, letting each input settle as a writer's pauses would. */
async function typeSlowly(text: string): Promise<void> {
  for (const key of text) {
    await page.keyboard.type(key);
    await settle();
  }
}

async function press(...keys: string[]): Promise<void> {
  for (const key of keys) {
    await page.keyboard.press(key);
    await settle();
  }
}

const EMPTY = [["paragraph", ""]];

describe("typed list markers", () => {
  it("start the list of their kind, or none for a star, each in its own paragraph", async () => {
    const markers = ["1. ", "- ", "3. ", "[ ] ", "* "];
    await open(
      "tests/browser/pages/wyst.ts",
      markers.map(() => ["paragraph", ""]),
    );
    for (const [i, marker] of markers.entries()) {
      // Each new list adds one block before the next paragraph.
      await page.evaluate((index) => (window as unknown as TestWindow).wystTest.select([index, 0]), i * 2);
      await settle();
      await typeSlowly(marker);
      await page.keyboard.type("Text");
    }
    await settle();
    expect(await outline()).toEqual([
      "list ordered",
      "  item Text",
      "list bullet",
      "  item Text",
      "list ordered 3",
      "  item Text",
      "list todo",
      "  item [ ] Text",
      "paragraph * Text",
    ]);
    expect(
      await page
        .locator("[data-wyst-root] ol.wyst-list")
        .evaluateAll((lists) => lists.map((list) => list.getAttribute("start"))),
    ).toEqual([null, "3"]);
    expect(await page.locator("[data-wyst-root] ul.wyst-list.todo .wyst-todo-check").textContent()).toBe("☐");
  }, 60_000);
});

describe("list keys", () => {
  it("nests with Tab, comes back with Shift+Tab and leaves the list with Enter on an empty item", async () => {
    await open("tests/browser/pages/wyst.ts", EMPTY);
    await typeSlowly("1. one");
    await press("Enter");
    await typeSlowly("two");
    await press("Tab");
    await press("Enter");
    await typeSlowly("three");
    expect(await outline()).toEqual([
      "list ordered",
      "  item one",
      "    list ordered",
      "      item two",
      "      item three",
    ]);
    await press("Shift+Tab");
    expect(await outline()).toEqual([
      "list ordered",
      "  item one",
      "    list ordered",
      "      item two",
      "  item three",
    ]);
    await press("Enter", "Enter");
    await typeSlowly("after");
    expect(await outline()).toEqual([
      "list ordered",
      "  item one",
      "    list ordered",
      "      item two",
      "  item three",
      "paragraph after",
    ]);
    expect(await page.locator("[data-wyst-root] ol.wyst-list ol.wyst-list li").textContent()).toBe("two");
  });

  it("outdents a nested item with Backspace at its start, then makes the top-level item a paragraph", async () => {
    await open("tests/browser/pages/wyst.ts", EMPTY);
    await typeSlowly("- one");
    await press("Enter");
    await typeSlowly("two");
    await press("Tab", "Home", "Backspace");
    expect(await outline()).toEqual(["list bullet", "  item one", "  item two"]);
    await press("Backspace");
    expect(await outline()).toEqual(["list bullet", "  item one", "paragraph two"]);
    await typeSlowly("!");
    expect(await outline()).toEqual(["list bullet", "  item one", "paragraph !two"]);
  });

  it("checks and unchecks selected to-do items with Ctrl+Enter, and toggles one with its box", async () => {
    await open("tests/browser/pages/wyst.ts", EMPTY);
    await typeSlowly("[x] a");
    await press("Enter");
    await typeSlowly("b");
    await press("Enter");
    await typeSlowly("c");
    await page.evaluate(() => (window as unknown as TestWindow).wystTest.select([1, 0], [3, 1]));
    await settle();
    await press("Control+Enter");
    expect(await outline()).toEqual(["list todo", "  item [x] a", "  item [x] b", "  item [x] c"]);
    expect(await page.locator('.wyst-todo-check[aria-pressed="true"]').count()).toBe(3);
    await press("Control+Enter");
    expect(await outline()).toEqual(["list todo", "  item [ ] a", "  item [ ] b", "  item [ ] c"]);
    await page.locator(".wyst-todo-check").nth(1).dispatchEvent("mousedown");
    await settle();
    expect(await outline()).toEqual(["list todo", "  item [ ] a", "  item [x] b", "  item [ ] c"]);
    expect(await page.locator(".item-content.checked").textContent()).toBe("b");
  });
});

describe("the book's editor", () => {
  it("makes a bulleted list of a hyphen and a space at the start of a scene's paragraph", async () => {
    const scene = ["region", "", { regionType: "scene" }, [["paragraph", ""]]];
    await open("tests/browser/pages/book.ts", [
      ["region", "Part", { regionType: "part" }, [["region", "Chapter", { regionType: "chapter" }, [scene]]]],
    ]);
    await page.evaluate(() => (window as unknown as TestWindow).wystTest.select([3, 0]));
    await settle();
    await typeSlowly("- A list");
    expect((await outline()).slice(3)).toEqual(["      list bullet", "        item A list"]);
  });
});
