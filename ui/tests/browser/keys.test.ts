// Key presses in a real Chromium: commands, undo and redo, the Tab key and its way out, select-all
// and arrows around blocks that isolate their selection, AltGr typing, and the confirmation gestures.
import type { CDPSession, Page } from "playwright-core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openApp, useBrowser } from "./harness";

// Each test loads the page afresh; a loaded machine needs more than the default time for that.
vi.setConfig({ testTimeout: 60_000 });
const browser = useBrowser();

type Shape = [string, string, Record<string, unknown>?, Shape?][];
type End = [number, number];
type TestWindow = Window & {
  wystTest: {
    texts(): string[];
    caret(): { anchor: End; focus: End } | undefined;
    select(anchor: End, focus?: End): void;
  };
  keysRuns: string[];
  wyst: { pendingCommand?: { strategy: string; selectedIndex: number } };
};

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function editor(shape: Shape, tab?: string): Promise<Page> {
  const query = `shape=${encodeURIComponent(JSON.stringify(shape))}${tab ? `&tab=${tab}` : ""}`;
  page = await openApp(browser(), { main: "tests/browser/pages/keys.ts", query });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

const texts = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.texts());
const caret = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.caret());
const runs = () => page.evaluate(() => [...(window as unknown as TestWindow).keysRuns]);
const pending = () => page.evaluate(() => (window as unknown as TestWindow).wyst.pendingCommand?.strategy ?? null);
const announced = () =>
  page.evaluate(() => document.querySelector("[data-wyst-live]")!.textContent!.replace(/\u200b$/, ""));
const focusInEditor = () => page.evaluate(() => document.activeElement?.matches("[data-wyst-root]") ?? false);
const at = (anchor: End, focus: End = anchor) => ({ anchor, focus });
const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );
async function select(anchor: End, focus?: End): Promise<void> {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
}
const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A raw key event through the browser's input pipeline (auto-repeat and AltGr-style modifiers). */
async function rawKey(
  cdp: CDPSession,
  type: "keyDown" | "keyUp",
  init: { key: string; code: string; modifiers?: number; text?: string; autoRepeat?: boolean },
) {
  const keyCode = init.code.startsWith("Digit")
    ? 48 + Number(init.code.slice(5))
    : init.code.startsWith("Key")
      ? init.code.charCodeAt(3)
      : 0;
  await cdp.send("Input.dispatchKeyEvent", { type, windowsVirtualKeyCode: keyCode, ...init });
}
const CTRL = 2;
const ALT = 1;
const SHIFT = 8;

describe("commands and undo", () => {
  it("undoes and redoes typing with Control+Z, Control+Shift+Z and Control+Y", async () => {
    await editor([["paragraph", "Once"]]);
    await select([0, 4]);
    await page.keyboard.type(" more");
    await settle();
    expect(await texts()).toEqual(["Once more"]);
    await page.keyboard.press("Control+z");
    await settle();
    expect(await texts()).toEqual(["Once"]);
    await page.keyboard.press("Control+Shift+Z");
    await settle();
    expect(await texts()).toEqual(["Once more"]);
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+y");
    await settle();
    expect(await texts()).toEqual(["Once more"]);
  });

  it("ignores a key press that someone else already handled", async () => {
    await editor([["paragraph", "Once"]]);
    await select([0, 4]);
    await page.keyboard.type("!");
    await page.evaluate(() =>
      document
        .getElementById("app")!
        .addEventListener("keydown", (event) => event.key === "z" && event.preventDefault(), true),
    );
    await page.keyboard.press("Control+z");
    await settle();
    expect(await texts()).toEqual(["Once!"]);
  });

  it("moves blocks with Control+Shift+Arrow, keeping the caret", async () => {
    await editor([
      ["paragraph", "One"],
      ["paragraph", "Two"],
      ["paragraph", "Three"],
    ]);
    await select([2, 2]);
    await page.keyboard.press("Control+Shift+ArrowUp");
    await settle();
    expect(await texts()).toEqual(["One", "Three", "Two"]);
    expect(await caret()).toEqual(at([1, 2]));
    await page.keyboard.press("Control+Shift+ArrowUp");
    await page.keyboard.press("Control+Shift+ArrowUp");
    await settle();
    expect(await texts()).toEqual(["Three", "One", "Two"]);
  });
});

describe("AltGr", () => {
  it("leaves AltGr characters arriving as Control+Alt to the browser, while a real Control+Alt+0 and Alt+0 run the command", async () => {
    await editor([["paragraph", "mail"]]);
    await select([0, 4]);
    await page.evaluate(() => {
      const seen: [string, boolean][] = [];
      Object.assign(window, { keysSeen: seen });
      window.addEventListener("keydown", (event) => seen.push([event.key, event.defaultPrevented]));
    });
    const cdp = await page.context().newCDPSession(page);
    for (const [key, code] of [
      ["@", "Digit0"],
      ["#", "Digit3"],
      ["{", "Digit4"],
    ]) {
      await rawKey(cdp, "keyDown", { key: key!, code: code!, modifiers: CTRL | ALT, text: key });
      await rawKey(cdp, "keyUp", { key: key!, code: code!, modifiers: CTRL | ALT });
    }
    const altGraph = await page.evaluate(() => {
      const event = new KeyboardEvent("keydown", {
        key: "0",
        code: "Digit0",
        altKey: true,
        bubbles: true,
        cancelable: true,
        modifierAltGraph: true,
      } as KeyboardEventInit);
      document.querySelector("[data-wyst-root] [data-block-id]")!.dispatchEvent(event);
      return [event.getModifierState("AltGraph"), event.defaultPrevented];
    });
    expect(altGraph).toEqual([true, false]);
    await settle();
    expect(await page.evaluate(() => (window as unknown as { keysSeen: unknown[] }).keysSeen)).toEqual([
      ["@", false],
      ["#", false],
      ["{", false],
      ["0", false],
    ]);
    expect(await runs()).toEqual([]);
    await page.keyboard.press("Control+Alt+Digit0");
    await page.keyboard.press("Alt+Digit0");
    expect(await runs()).toEqual(["alt-digit", "alt-digit"]);
  });
});

describe("Tab", () => {
  const doc: Shape = [["paragraph", "Text"]];

  it("leaves the editor in the focus mode", async () => {
    await editor(doc, "focus");
    await select([0, 2]);
    await page.keyboard.press("Tab");
    expect(await focusInEditor()).toBe(false);
    expect(await texts()).toEqual(["Text"]);
  });

  it("stays in the editor and types nothing in the stay mode", async () => {
    await editor(doc, "stay");
    await select([0, 2]);
    await page.keyboard.press("Tab");
    await settle();
    expect(await focusInEditor()).toBe(true);
    expect(await texts()).toEqual(["Text"]);
  });

  it("types a tab in the indent mode, Shift+Tab takes it back, and Escape then Tab leaves", async () => {
    await editor(doc, "indent");
    await select([0, 2]);
    await page.keyboard.press("Tab");
    await settle();
    expect(await texts()).toEqual(["Te\txt"]);
    expect(await caret()).toEqual(at([0, 3]));
    await page.keyboard.press("Shift+Tab");
    await settle();
    expect(await texts()).toEqual(["Text"]);
    expect(await caret()).toEqual(at([0, 2]));
    // Escape, then a letter, then Tab: the letter disarms the way out.
    await page.keyboard.press("Escape");
    await page.keyboard.type("a");
    await page.keyboard.press("Tab");
    await settle();
    expect(await texts()).toEqual(["Tea\txt"]);
    // Escape, Shift alone, then Tab leaves.
    await page.keyboard.press("Escape");
    await page.keyboard.press("Shift");
    await page.keyboard.press("Tab");
    expect(await focusInEditor()).toBe(false);
    expect(await texts()).toEqual(["Tea\txt"]);
  });
});

describe("select-all and arrows around a block that isolates its selection", () => {
  const doc: Shape = [
    ["paragraph", "Before"],
    ["place", "Title", {}, [["paragraph", "Inside"]]],
    ["paragraph", "After"],
  ];

  it("selects the open text blocks, or the whole of the isolating block's own text", async () => {
    await editor(doc);
    await select([0, 2]);
    await page.keyboard.press("Control+a");
    await settle();
    expect(await caret()).toEqual(at([0, 0], [3, 5]));
    await select([1, 2]);
    await page.keyboard.press("Control+a");
    await settle();
    expect(await caret()).toEqual(at([1, 0], [1, 5]));
  });

  it("steps over the isolating block's edges with the arrows", async () => {
    await editor(doc);
    await select([0, 6]);
    await page.keyboard.press("ArrowRight");
    await settle();
    expect(await caret()).toEqual(at([1, 0]));
    await select([2, 0]);
    await page.keyboard.press("ArrowLeft");
    await settle();
    expect(await caret()).toEqual(at([1, 5]));
  });
});

describe("confirmation gestures", () => {
  const doc: Shape = [
    ["paragraph", "One"],
    ["paragraph", "Two"],
  ];

  it("runs a hold only past 700 ms, once, and swallows the held key's repeats", async () => {
    await editor(doc);
    await select([1, 1]);
    await page.keyboard.down("Control");
    await page.keyboard.down("Shift");
    await page.keyboard.down("H");
    expect(await pending()).toBe("hold");
    expect(await announced()).toBe("Hold Ctrl+Shift+H to confirm: hold");
    await wait(300);
    await page.keyboard.up("H");
    expect(await pending()).toBe(null);
    expect(await announced()).toBe("Cancelled");
    expect(await runs()).toEqual([]);

    await page.keyboard.down("H");
    await wait(900);
    expect(await runs()).toEqual(["hold"]);
    expect(await announced()).toBe("hold: done");
    const cdp = await page.context().newCDPSession(page);
    for (let i = 0; i < 4; i++)
      await rawKey(cdp, "keyDown", { key: "H", code: "KeyH", modifiers: CTRL | SHIFT, autoRepeat: true });
    await page.keyboard.up("H");
    await page.keyboard.up("Shift");
    await page.keyboard.up("Control");
    await settle();
    expect(await runs()).toEqual(["hold"]);
    expect(await texts()).toEqual(["+One", "Two"]);
    await page.keyboard.press("Control+z");
    await settle();
    expect(await texts()).toEqual(["One", "Two"]);
  });

  it("runs an invite on the second press", async () => {
    await editor(doc);
    await select([1, 1]);
    await page.keyboard.press("Control+Shift+K");
    expect(await announced()).toBe("Press Ctrl+Shift+K again to confirm: invite. Escape cancels.");
    await page.keyboard.press("Control+Shift+K");
    await settle();
    expect(await runs()).toEqual(["invite"]);
    expect(await texts()).toEqual(["+One", "Two"]);
    await page.keyboard.press("Control+Shift+K");
    await page.keyboard.press("Escape");
    expect([await pending(), await announced()]).toEqual([null, "Cancelled"]);
  });

  it("chooses with the arrows and Enter, in one undo step; a number above the count is typed", async () => {
    await editor(doc);
    await select([1, 1]);
    await page.keyboard.press("Control+Shift+O");
    expect(await announced()).toBe(
      "3 actions apply here. Arrow keys and Enter, or a number, to choose. Escape cancels. 1 of 3: Alpha",
    );
    await page.keyboard.press("ArrowUp");
    expect(await announced()).toBe("3 of 3: Gamma");
    await page.keyboard.press("Enter");
    await settle();
    expect(await texts()).toEqual(["+cOne", "Two"]);
    await page.keyboard.press("Control+z");
    await settle();
    expect(await texts()).toEqual(["One", "Two"]);

    await select([1, 1]);
    await page.keyboard.press("Control+Shift+O");
    await page.keyboard.press("4");
    await settle();
    expect(await pending()).toBe(null);
    expect(await texts()).toEqual(["One", "T4wo"]);
  });

  it("is cancelled without an announcement by a click in the editor", async () => {
    await editor(doc);
    await select([1, 1]);
    await page.keyboard.press("Control+Shift+O");
    const box = (await page.locator("[data-block-id]").first().boundingBox())!;
    await page.mouse.click(box.x + 4, box.y + box.height / 2);
    expect(await pending()).toBe(null);
    expect(await announced()).toBe(
      "3 actions apply here. Arrow keys and Enter, or a number, to choose. Escape cancels. 1 of 3: Alpha",
    );
  });
});
