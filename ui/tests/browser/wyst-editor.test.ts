// The editor view in a real Chromium: selection, typing, deletion across blocks, composition,
// the caret in long documents.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type Shape = [string, string, Record<string, unknown>?, Shape?][];
type End = [number, number];

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function editor(shape: Shape | number, extra = ""): Promise<Page> {
  const query = typeof shape === "number" ? `blocks=${shape}` : `shape=${encodeURIComponent(JSON.stringify(shape))}`;
  page = await openApp(browser(), { main: "tests/browser/pages/wyst.ts", query: query + extra });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

type TestWindow = Window & {
  wystTest: {
    texts(): string[];
    types(): string[];
    uids(): (string | undefined)[];
    caret(): { anchor: End; focus: End } | undefined;
    select(anchor: End, focus?: End): void;
    undo(): boolean;
  };
  wyst: any;
};

const texts = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.texts());
const types = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.types());
const uids = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.uids());
const caret = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.caret());
const undo = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.undo());
const at = (anchor: End, focus: End = anchor) => ({ anchor, focus });
/** Puts the selection and lets the mirror follow it (the browser's selectionchange). */
async function select(anchor: End, focus?: End): Promise<void> {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
}
/** Two frames and a task: commits, renders, caret placement and scrolling have run. */
const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );

describe("selection", () => {
  it("lands in an empty paragraph on ArrowDown", async () => {
    await editor([
      ["paragraph", "First line"],
      ["paragraph", ""],
      ["paragraph", "Third line"],
    ]);
    await select([0, 3]);
    await page.keyboard.press("ArrowDown");
    await settle();
    expect(await caret()).toEqual(at([1, 0]));
    await page.keyboard.press("ArrowDown");
    await settle();
    expect((await caret())?.focus[0]).toBe(2);
  });

  it("keeps Shift+Home inside the block at the start of its second line", async () => {
    await editor([
      ["paragraph", "Before"],
      ["paragraph", "one\ntwo"],
    ]);
    await select([1, 4]);
    await page.keyboard.press("Shift+Home");
    await settle();
    const { anchor, focus } = (await caret())!;
    expect(anchor).toEqual([1, 4]);
    expect([
      [1, 0],
      [1, 4],
    ]).toContainEqual(focus);
  });

  it.each([
    ["forwards, to the start of the text after the whole place", [0, 2] as End, [1, 3] as End, at([0, 2], [3, 0])],
    ["backwards, to the end of the text before the place", [3, 2] as End, [1, 3] as End, at([3, 2], [0, 6])],
  ])("moves a drag that ends in an isolating title out of it %s", async (_, anchor, focus, expected) => {
    await editor([
      ["paragraph", "Before"],
      ["place", "Title", {}, [["paragraph", "Body"]]],
      ["paragraph", "After"],
    ]);
    await select(anchor, focus);
    expect(await caret()).toEqual(expected);
  });

  it("puts a click in a gap between blocks into a text", async () => {
    await editor([
      ["paragraph", "One"],
      ["paragraph", "Two"],
    ]);
    await page.evaluate(() => {
      const root = document.querySelector("[data-wyst-root]")!;
      document.getSelection()!.collapse(root, 1);
    });
    await settle();
    const { focus } = (await caret())!;
    expect(focus[0]).toBeGreaterThanOrEqual(0);
    expect(await page.evaluate(() => document.getSelection()!.focusNode!.nodeType)).toBe(3);
  });

  it("moves the caret to the end of the previous text when its block is deleted", async () => {
    await editor([
      ["paragraph", "Keep me"],
      ["paragraph", "Doomed"],
      ["paragraph", "After"],
    ]);
    await select([1, 3]);
    await page.evaluate(async () => {
      const { wyst } = window as unknown as TestWindow;
      wyst.children[1].destroy();
      await wyst.transact(() => undefined);
    });
    await settle();
    expect(await texts()).toEqual(["Keep me", "After"]);
    expect(await caret()).toEqual(at([0, 7]));
  });
});

describe("typing and deleting", () => {
  it("types at the caret and keeps the caret after the typed text", async () => {
    await editor([["paragraph", "Hello"]]);
    await select([0, 5]);
    await page.keyboard.type(" world");
    await settle();
    expect(await texts()).toEqual(["Hello world"]);
    expect(await caret()).toEqual(at([0, 11]));
  });

  it("leaves one paragraph when typing over a selection of several paragraphs", async () => {
    await editor([
      ["paragraph", "Alpha one"],
      ["paragraph", "Beta"],
      ["paragraph", "Gamma two"],
      ["paragraph", "Delta"],
    ]);
    await select([0, 6], [2, 6]);
    await page.keyboard.type("X");
    await settle();
    expect(await texts()).toEqual(["Alpha Xtwo", "Delta"]);
    expect(await caret()).toEqual(at([0, 7]));
  });

  it("keeps the second paragraph's uid when the selection starts at the start of an empty paragraph", async () => {
    await editor([
      ["paragraph", ""],
      ["paragraph", "Second"],
    ]);
    const before = await uids();
    await select([0, 0], [1, 2]);
    await page.keyboard.type("Y");
    await settle();
    expect(await texts()).toEqual(["Ycond"]);
    expect((await uids())[0]).toBe(before[1]);
  });

  it.each([
    ["Backspace at the start of a paragraph", "Backspace", [1, 0] as End],
    ["Delete at the end of an empty paragraph", "Delete", [0, 0] as End],
  ])("merges blocks with %s, the uid following the text", async (_, key, from) => {
    await editor([
      ["paragraph", ""],
      ["paragraph", "Text"],
    ]);
    const before = await uids();
    await select(from);
    await page.keyboard.press(key);
    await settle();
    expect(await texts()).toEqual(["Text"]);
    expect(await uids()).toEqual([before[1]]);
    expect(await caret()).toEqual(at([0, 0]));
  });

  it("does nothing on Backspace at the start of the first block", async () => {
    await editor([["paragraph", "First"]]);
    await select([0, 0]);
    await page.keyboard.press("Backspace");
    await settle();
    expect(await texts()).toEqual(["First"]);
  });

  it("splits on Enter and inserts a line break on Shift+Enter", async () => {
    await editor([["paragraph", "HeadTail"]]);
    await select([0, 4]);
    await page.keyboard.press("Enter");
    await settle();
    expect(await texts()).toEqual(["Head", "Tail"]);
    expect(await caret()).toEqual(at([1, 0]));
    await page.keyboard.press("Shift+Enter");
    await settle();
    expect(await texts()).toEqual(["Head", "\nTail"]);
    expect(await caret()).toEqual(at([1, 1]));
    expect(await page.locator("[data-block-type=paragraph] br[data-wyst-filler]").count()).toBe(0);
  });

  it("deletes a word backwards with Ctrl+Backspace and a flag emoji with one Backspace", async () => {
    await editor([["paragraph", "one two   🇫🇷"]]);
    await select([0, 14]);
    await page.keyboard.press("Backspace");
    await settle();
    expect(await texts()).toEqual(["one two   "]);
    await page.keyboard.press("Control+Backspace");
    await settle();
    expect(await texts()).toEqual(["one "]);
  });

  // Chromium sends the replacement as insertReplacementText; WebKit sends an insertText with no
  // data and the word on the data transfer.
  it.each(["insertReplacementText", "insertText"])(
    "keeps a bold word bold through a spell-checker replacement (%s)",
    async (inputType) => {
      await editor([["paragraph", "a wrod here"]]);
      await page.evaluate(async () => {
        const { wyst } = window as unknown as TestWindow;
        wyst.children[0].behavior.applyMark("bold", true, { from: 2, to: 6 });
        await wyst.transact(() => undefined);
      });
      await select([0, 2], [0, 6]);
      await page.evaluate((inputType) => {
        const transfer = new DataTransfer();
        transfer.setData("text/plain", "word");
        const init = inputType === "insertText" ? { dataTransfer: transfer } : { data: "word" };
        const event = new InputEvent("beforeinput", { inputType, ...init, bubbles: true, cancelable: true });
        document.querySelector("[data-block-type=paragraph]")!.dispatchEvent(event);
      }, inputType);
      await settle();
      const delta = await page.evaluate(() => (window as unknown as TestWindow).wyst.children[0].delta);
      expect(delta).toEqual([{ insert: "a " }, { insert: "word", attributes: { bold: true } }, { insert: " here" }]);
    },
  );

  it("turns typed marks and a space into a heading, and undo brings the marks back", async () => {
    await editor([["paragraph", ""]]);
    await select([0, 0]);
    await page.keyboard.type("## ");
    await settle();
    expect(await types()).toEqual(["heading"]);
    expect(await page.locator("h2.wyst-heading").count()).toBe(1);
    await undo();
    await settle();
    expect(await types()).toEqual(["paragraph"]);
    expect(await texts()).toEqual(["## "]);
  });
});

describe("composition", () => {
  it("replaces a selected word through the input method, undone in one step", async () => {
    await editor([["paragraph", "say hello there"]]);
    await select([0, 4], [0, 9]);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "b", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.imeSetComposition", { text: "bo", selectionStart: 2, selectionEnd: 2 });
    await cdp.send("Input.insertText", { text: "bonjour" });
    await settle();
    expect(await texts()).toEqual(["say bonjour there"]);
    expect(await caret()).toEqual(at([0, 11]));
    await undo();
    await settle();
    expect(await texts()).toEqual(["say hello there"]);
  });

  it("leaves the text as it was when the composition is cancelled", async () => {
    await editor([["paragraph", "keep"]]);
    await select([0, 4]);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "x", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.imeSetComposition", { text: "", selectionStart: 0, selectionEnd: 0 });
    await settle();
    expect(await texts()).toEqual(["keep"]);
    expect(await page.locator("[data-block-type=paragraph]").textContent()).toBe("keep");
  });
});

describe("the caret in long documents", () => {
  it("keeps the caret at least 8 px above the bottom edge when typing on the last visible line", async () => {
    await editor(40, "&scroll=200");
    await page.evaluate(() => {
      const host = document.getElementById("app")!;
      const blocks = [...document.querySelectorAll("[data-block-type=paragraph]")] as HTMLElement[];
      const bottom = host.getBoundingClientRect().bottom;
      const last = blocks.filter((block) => block.getBoundingClientRect().bottom <= bottom).pop()!;
      const text = last.firstChild!;
      document.getSelection()!.collapse(text, text.textContent!.length);
    });
    await settle();
    await page.keyboard.press("Enter");
    await page.keyboard.type("more");
    await settle();
    const gap = await page.evaluate(() => {
      const host = document.getElementById("app")!;
      const range = document.getSelection()!.getRangeAt(0);
      const rect = [...range.getClientRects()][0] ?? range.getBoundingClientRect();
      return host.getBoundingClientRect().bottom - host.clientTop - rect.bottom;
    });
    expect(gap).toBeGreaterThanOrEqual(8 - 0.5);
    expect(gap).toBeLessThan(40);
  });

  it("lands at the end on Ctrl+End in a document of 1,000 blocks", async () => {
    await editor(1000);
    expect(await page.locator("[data-wyst-root]").getAttribute("data-wyst-large")).toBe("");
    await select([0, 0]);
    await page.keyboard.press("Control+End");
    await settle();
    expect(await caret()).toEqual(at([999, "Paragraph 1000".length]));
    const visible = await page.evaluate(() => {
      const rect = document.getSelection()!.getRangeAt(0).getBoundingClientRect();
      return rect.bottom <= innerHeight && rect.top >= 0;
    });
    expect(visible).toBe(true);
  });

  it("re-renders only the chunk a new block lands in", async () => {
    await editor(1000);
    const before = await page.evaluate(() => {
      const chunks = [...document.querySelectorAll(".wyst-chunk")];
      (window as unknown as { chunksBefore: Element[] }).chunksBefore = chunks;
      return chunks.length;
    });
    expect(before).toBeGreaterThan(3);
    const kept = await page.evaluate(async () => {
      const { wyst } = window as unknown as TestWindow;
      const middle = wyst.children[500];
      await wyst.insert("paragraph", { text: "New" }, undefined, 501);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const old = (window as unknown as { chunksBefore: Element[] }).chunksBefore;
      const now = new Set(document.querySelectorAll(".wyst-chunk"));
      const host = middle.element.closest(".wyst-chunk");
      return { others: old.filter((chunk) => chunk !== host).every((chunk) => now.has(chunk)), count: now.size };
    });
    expect(kept.others).toBe(true);
    expect(kept.count - before).toBeLessThanOrEqual(1);
  });
});
