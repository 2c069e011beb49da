// The divider, code, callout and toggle blocks typed in a real Chromium: the typed shortcuts
// that make them, the code block's own keys (Enter, Tab, Shift+Tab, Ctrl+A, the arrows), its
// sideways scroll, and a toggle folded by a click in a read-only editor.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openWystPage, useBrowser } from "./harness";

const browser = useBrowser();

type End = [number, number];
type Block = {
  type: string;
  children?: Block[];
  textBehavior?: { text: string; delta: unknown[] };
  language?: string;
  variant?: string;
  collapsed?: boolean;
};
type TestWindow = Window & {
  wyst: {
    children: Block[];
    readonly: boolean;
    storedMarks?: Record<string, boolean>;
    serialize(format: string): unknown;
    doc: { version(): { toJSON(): unknown } };
  };
  wystTest: { select(anchor: End, focus?: End): void; texts(): string[] };
};

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function open(shape: unknown): Promise<void> {
  page = await openWystPage(browser(), shape);
}

const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );

async function type(text: string): Promise<void> {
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

const select = async (anchor: End, focus: End = anchor) => {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
};

/** The document as lines "type(prop) text", children indented. */
function outline(): Promise<string[]> {
  return page.evaluate(() => {
    const lines: string[] = [];
    const walk = (blocks: Block[], depth: number) => {
      for (const block of blocks) {
        const prop =
          block.language ??
          block.variant ??
          (block.collapsed === undefined ? undefined : block.collapsed ? "folded" : "open");
        lines.push(
          `${"  ".repeat(depth)}${block.type}${prop === undefined ? "" : `(${prop})`} ${JSON.stringify(block.textBehavior?.text ?? "")}`,
        );
        walk(block.children ?? [], depth + 1);
      }
    };
    walk((window as unknown as TestWindow).wyst.children, 0);
    return lines;
  });
}

/** The selection as the offsets of its ends in the focused block's text and that text. */
const selected = () =>
  page.evaluate(() => {
    const selection = document.getSelection()!;
    const text =
      (selection.anchorNode?.parentElement?.closest("[data-block-id]") as HTMLElement | null)?.innerText ?? "";
    return { text: selection.toString(), collapsed: selection.isCollapsed, whole: text };
  }, 60_000);

const EMPTY = [["paragraph", ""]];

describe("the divider typed", () => {
  it('comes of "---" and a space, with a paragraph for the caret, and goes with Backspace after it', async () => {
    await open(EMPTY);
    await type("--- ");
    await type("Next");
    expect(await outline()).toEqual(['divider ""', 'paragraph "Next"']);
    await press("Home", "Backspace");
    expect(await outline()).toEqual(['paragraph "Next"']);
  }, 60_000);
});

describe("the code block's keys", () => {
  it("makes a block of a fence and a language, keeps the indentation on Enter and takes no marks or shortcuts", async () => {
    await open(EMPTY);
    await type("```elixir");
    await press("Enter");
    await type("if a do");
    await press("Enter");
    await type("  b ````");
    await press("Enter");
    await type("**c** -- x");
    await press("Shift+Home", "Control+b", "End", "Control+b", "Control+i");
    await type("!");
    expect(await outline()).toEqual(['code(elixir) "if a do\\n  b ````\\n  **c** -- x!"']);
    // What is stored: no run of the block carries a mark, and no mark waits at the caret.
    const stored = await page.evaluate(() => {
      const wyst = (window as unknown as TestWindow).wyst;
      return { runs: wyst.children[0]!.textBehavior!.delta, waiting: wyst.storedMarks ?? null };
    });
    expect(stored).toEqual({ runs: [{ insert: "if a do\n  b ````\n  **c** -- x!" }], waiting: null });
    const options = await page
      .locator("select.wyst-code-lang option")
      .evaluateAll((all) => all.map((option) => (option as HTMLOptionElement).value));
    expect([options.length, options[12], await page.locator("select.wyst-code-lang").inputValue()]).toEqual([
      13,
      "elixir",
      "elixir",
    ]);
    expect(await page.evaluate(() => (window as unknown as TestWindow).wyst.serialize("markdown"))).toBe(
      "`````elixir\nif a do\n  b ````\n  **c** -- x!\n`````",
    );
  }, 60_000);

  it("indents and outdents the touched lines with Tab and Shift+Tab, keeping them selected", async () => {
    await open([["code", "a\n\nb"]]);
    await select([0, 0], [0, 4]);
    await press("Tab");
    expect(await outline()).toEqual(['code "  a\\n\\n  b"']);
    expect((await selected()).text).toBe("  a\n\n  b");
    await press("Shift+Tab");
    expect(await outline()).toEqual(['code "a\\n\\nb"']);
    expect((await selected()).text).toBe("a\n\nb");
    await select([0, 1]);
    await press("Tab");
    expect(await outline()).toEqual(['code "a  \\n\\nb"']);
  }, 60_000);

  it("selects its own text with Ctrl+A, then the whole document", async () => {
    await open([
      ["paragraph", "Before"],
      ["code", "one\ntwo"],
      ["paragraph", "After"],
    ]);
    await select([1, 2]);
    await press("Control+a");
    expect((await selected()).text).toBe("one\ntwo");
    await press("Control+a");
    expect((await selected()).text).toContain("Before");
    expect((await selected()).text).toContain("After");
  }, 60_000);

  it("opens a paragraph with ArrowDown on the last line and ArrowUp on the first when no text block lies that way", async () => {
    await open([["code", "one\ntwo"]]);
    await select([0, 5]);
    await press("ArrowDown");
    await type("below");
    await select([0, 1]);
    await press("ArrowUp");
    await type("above");
    expect(await outline()).toEqual(['paragraph "above"', 'code "one\\ntwo"', 'paragraph "below"']);
    await select([1, 1]);
    await press("ArrowDown");
    expect(await outline()).toHaveLength(3);
  }, 60_000);

  it("scrolls sideways to keep the caret 24 px inside its edges", async () => {
    const long = Array.from({ length: 60 }, (_, i) => `word${i}`).join(" ");
    await open([["code", `${long}\nshort`]]);
    await page.setViewportSize({ width: 500, height: 400 });
    const clearance = () =>
      page.evaluate(() => {
        const pre = document.querySelector<HTMLElement>("pre.wyst-code")!;
        const caret = document.getSelection()!.getRangeAt(0).getBoundingClientRect();
        const box = pre.getBoundingClientRect();
        return {
          scroll: pre.scrollLeft,
          left: caret.left - box.left - pre.clientLeft,
          right: box.left + pre.clientLeft + pre.clientWidth - caret.right,
        };
      });
    await select([0, long.indexOf("word40")]);
    const right = await clearance();
    expect(right.scroll).toBeGreaterThan(0);
    expect(right.right).toBeCloseTo(24, 0);
    await select([0, long.indexOf("word20")]);
    expect((await clearance()).left).toBeCloseTo(24, 0);
    await select([0, 0]);
    expect((await clearance()).scroll).toBe(0);
  }, 60_000);
});

describe("the callout typed", () => {
  it('comes of "! " and takes Enter as a line break', async () => {
    await open([["paragraph", "Mind"]]);
    await select([0, 0]);
    await type("! ");
    await press("End", "Enter");
    await type("more");
    expect(await outline()).toEqual(['callout(note) "Mind\\nmore"']);
  }, 60_000);
});

describe("the toggle", () => {
  it("opens its body with Enter in the title, lets Enter on an empty last line leave and unwraps with Backspace", async () => {
    await open([["toggle", "Title", {}, [["paragraph", "body"]]]]);
    await select([0, 5]);
    await press("Enter");
    await type("first");
    await select([2, 4]);
    await press("Enter", "Enter");
    await type("out");
    expect(await outline()).toEqual([
      'toggle(open) "Title"',
      '  paragraph "first"',
      '  paragraph "body"',
      'paragraph "out"',
    ]);
    await select([0, 0]);
    await press("Backspace");
    expect(await outline()).toEqual(['paragraph "Title"', 'paragraph "first"', 'paragraph "body"', 'paragraph "out"']);
  }, 60_000);

  it("folds and unfolds by a click in a read-only editor without writing to the document", async () => {
    await open([["toggle", "Title", {}, [["paragraph", "body"]]]]);
    const version = () =>
      page.evaluate(() => JSON.stringify((window as unknown as TestWindow).wyst.doc.version().toJSON()));
    await page.evaluate(() => ((window as unknown as TestWindow).wyst.readonly = true));
    const before = await version();
    const arrow = page.locator(".wyst-toggle-arrow");
    const click = async () => {
      const box = (await arrow.boundingBox())!;
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await settle();
    };
    await click();
    expect([
      await arrow.getAttribute("aria-expanded"),
      await arrow.textContent(),
      await page.locator(".wyst-toggle-body").count(),
    ]).toEqual(["false", "▸", 0]);
    expect(await outline()).toEqual(['toggle(folded) "Title"', '  paragraph "body"']);
    await click();
    expect(await page.locator(".wyst-toggle-body").textContent()).toBe("body");
    expect(await version()).toBe(before);
  }, 60_000);
});
