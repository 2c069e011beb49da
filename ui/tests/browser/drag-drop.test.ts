// Dragging content in a real Chromium: a selected sentence moved with the mouse, copied with
// Ctrl, dropped on itself, an image file dropped from outside, and a read-only editor.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openWystPage, useBrowser } from "./harness";

const browser = useBrowser();

type Shape = [string, string, Record<string, unknown>?][];
type End = [number, number];
type TestWindow = Window & {
  wystTest: { texts(): string[]; types(): string[]; select(a: End, f?: End): void };
  wyst: any;
};

// The page's first load in a run can take most of the default budget on a busy machine.
const PAGE_BUDGET = { timeout: 60_000 };

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function editor(shape: Shape): Promise<Page> {
  page = await openWystPage(browser(), shape);
  return page;
}

const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 20)))),
  );
const texts = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.texts());
const types = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.types());
async function select(anchor: End, focus: End): Promise<void> {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
}

/** The page coordinates of a text offset of a block (a hair inside the character after it). */
function pointAt([block, offset]: End): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([index, at]) => {
      const blocks = [...document.querySelectorAll("[data-wyst-root] [data-block-id]")].filter(
        (element) => element.closest("[data-block-type]") === element,
      );
      const walker = document.createTreeWalker(blocks[index]!, NodeFilter.SHOW_TEXT);
      let left = at;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const length = node.textContent!.length;
        if (left <= length) {
          const range = document.createRange();
          range.setStart(node, Math.min(left, length - 1));
          range.setEnd(node, Math.min(left, length - 1) + 1);
          const rect = range.getBoundingClientRect();
          return { x: left === length ? rect.right : rect.left + 1, y: rect.top + rect.height / 2 };
        }
        left -= length;
      }
      throw new Error("no such offset");
    },
    [block, offset] as const,
  );
}

/** Presses the real mouse at one text offset and drags it over another, still held; answers that point. */
async function pressAndDragOver(from: End, to: End): Promise<{ x: number; y: number }> {
  const start = await pointAt(from);
  const end = await pointAt(to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 8, start.y, { steps: 4 });
  await page.mouse.move(end.x, end.y, { steps: 8 });
  return end;
}

/** Drags with the real mouse from one text offset to another; with Control held at the drop when asked. */
async function dragWithMouse(from: End, to: End, { control = false } = {}): Promise<void> {
  const end = await pressAndDragOver(from, to);
  if (control) await page.keyboard.down("Control");
  await page.mouse.move(end.x, end.y + 1, { steps: 2 });
  await page.mouse.up();
  if (control) await page.keyboard.up("Control");
  await settle();
}

/**
 * Sends dragover and drop of a transfer holding one file, made in the page, over the point (the
 * browser keeps no drop effect set on a transfer made by a script, so none is read back).
 */
function dropFile(
  point: { x: number; y: number },
  readonly = false,
): Promise<{ overPrevented: boolean; target: unknown }> {
  return page.evaluate(
    async ({ x, y, locked }) => {
      const wyst = (window as unknown as TestWindow).wyst;
      if (locked) wyst.readonly = true;
      const bytes = Uint8Array.from(
        atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
        (c) => c.charCodeAt(0),
      );
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], "dropped.png", { type: "image/png" }));
      const root = document.querySelector("[data-wyst-root]")!;
      const target = document.elementFromPoint(x, y) ?? root;
      const over = new DragEvent("dragover", {
        bubbles: true,
        cancelable: true,
        clientX: x,
        clientY: y,
        dataTransfer: transfer,
      });
      target.dispatchEvent(over);
      const seen = wyst.dropTarget
        ? { side: wyst.dropTarget.side, kind: wyst.dropTarget.kind, type: wyst.dropTarget.block.type }
        : null;
      target.dispatchEvent(
        new DragEvent("drop", { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: transfer }),
      );
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { overPrevented: over.defaultPrevented, target: seen };
    },
    { x: point.x, y: point.y, locked: readonly },
  );
}

const SENTENCES: Shape = [
  ["paragraph", "First sentence. Second sentence."],
  ["paragraph", "Later paragraph."],
];

describe("dragging a selected range", PAGE_BUDGET, () => {
  it("moves a sentence to a later paragraph, one undo step putting it back", async () => {
    await editor(SENTENCES);
    await select([0, 0], [0, 16]);
    await dragWithMouse([0, 3], [1, 16]);
    expect(await texts()).toEqual(["Second sentence.", "Later paragraph.First sentence. "]);
    await page.keyboard.press("Control+Z");
    await settle();
    expect(await texts()).toEqual(["First sentence. Second sentence.", "Later paragraph."]);
  });

  it("copies it when Control is held at the drop", async () => {
    await editor(SENTENCES);
    await select([0, 0], [0, 16]);
    await dragWithMouse([0, 3], [1, 16], { control: true });
    expect(await texts()).toEqual(["First sentence. Second sentence.", "Later paragraph.First sentence. "]);
  });

  it("lands text that ends mid-paragraph at the right character later in that paragraph", async () => {
    await editor([["paragraph", "One two three four"]]);
    await select([0, 0], [0, 4]);
    await dragWithMouse([0, 1], [0, 14]);
    expect(await texts()).toEqual(["two three One four"]);
  });

  it("does nothing when dropped inside the dragged range", async () => {
    await editor(SENTENCES);
    await select([0, 0], [0, 16]);
    await dragWithMouse([0, 3], [0, 10]);
    expect(await texts()).toEqual(["First sentence. Second sentence.", "Later paragraph."]);
    expect(await page.evaluate(() => (window as unknown as TestWindow).wyst.dropTarget ?? null)).toBeNull();
  });

  it("starts no drag from an image, even with the text around it selected", async () => {
    const dot =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==";
    await editor([
      ["paragraph", "Before"],
      ["image", "", { ref: dot, alt: "Dot" }],
      ["paragraph", "After"],
    ]);
    await page.evaluate(() => {
      const starts: boolean[] = [];
      document.addEventListener("dragstart", (event) => starts.push(event.defaultPrevented));
      Object.assign(window, { starts });
    });
    await select([0, 0], [2, 5]);
    const box = (await page.locator("figure.wyst-image img").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 10, box.y + box.height / 2 + 10, { steps: 4 });
    const end = await pointAt([2, 5]);
    await page.mouse.move(end.x, end.y, { steps: 6 });
    await page.mouse.up();
    await settle();
    expect(
      await page.evaluate(() => (window as unknown as { starts: boolean[] }).starts.every((prevented) => prevented)),
    ).toBe(true);
    expect(await texts()).toEqual(["Before", "<image>", "After"]);
  });
});

/** The drop indicator's box, rounded, or null when none is shown. */
const indicator = () =>
  page.evaluate(() => {
    const shown = [...document.querySelectorAll<HTMLElement>(".wyst-drop-indicator")].filter(
      (element) => !element.hidden,
    );
    if (shown.length !== 1) return shown.length === 0 ? null : { count: shown.length };
    const box = shown[0]!.getBoundingClientRect();
    return { side: shown[0]!.dataset.side, left: box.left, top: box.top, width: box.width, height: box.height };
  });

describe("the drop position shown while dragging", PAGE_BUDGET, () => {
  it("is a bar at the text position under the pointer, a line below a block without text, and gone after the drop", async () => {
    const dot =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==";
    await editor([...SENTENCES, ["image", "", { ref: dot, alt: "Dot" }]]);
    await select([0, 0], [0, 16]);
    const over = await pressAndDragOver([0, 3], [1, 5]);
    await settle();
    const bar = await indicator();
    // The bar stands just before the sixth character of "Later paragraph.", one line high.
    expect(bar).toMatchObject({ side: "inside", width: 2 });
    expect(Math.abs(bar!.left! + 1 - (over.x - 1))).toBeLessThanOrEqual(1);
    expect(bar!.top!).toBeLessThan(over.y);
    expect(bar!.top! + bar!.height!).toBeGreaterThan(over.y);

    const image = (await page.locator("figure.wyst-image").boundingBox())!;
    await page.mouse.move(image.x + image.width / 2, image.y + image.height - 2, { steps: 6 });
    await settle();
    const line = await indicator();
    expect(line).toMatchObject({ side: "after", height: 2 });
    expect(Math.abs(line!.top! + 1 - (image.y + image.height))).toBeLessThanOrEqual(1);
    expect(line!.width).toBeGreaterThan(100);

    await page.mouse.up();
    await settle();
    expect(await indicator()).toBeNull();
    expect(await types()).toEqual(["paragraph", "paragraph", "image", "paragraph"]);
  });

  it("is not shown over the dragged range itself", async () => {
    await editor(SENTENCES);
    await select([0, 0], [0, 16]);
    await pressAndDragOver([0, 3], [0, 10]);
    await settle();
    expect(await indicator()).toBeNull();
    await page.mouse.up();
  });
});

describe("dropping files", PAGE_BUDGET, () => {
  it("puts an image file dropped below the last block (an image) after it, as an image block", async () => {
    await editor([
      ["paragraph", "Text"],
      ["image", "", { ref: "https://e.test/none.png", alt: "Old" }],
    ]);
    const box = (await page.locator("figure.wyst-image").boundingBox())!;
    const dropped = await dropFile({ x: box.x + box.width / 2, y: box.y + box.height - 2 });
    expect(dropped).toMatchObject({ overPrevented: true, target: { side: "after", kind: "files", type: "image" } });
    await settle();
    expect(await types()).toEqual(["paragraph", "image", "image"]);
    const last = await page.evaluate(() => {
      const wyst = (window as unknown as TestWindow).wyst;
      const block = wyst.children[2];
      return { name: block.name, status: block.status, ref: block.ref.slice(0, 18) };
    });
    expect(last).toEqual({ name: "dropped.png", status: "ready", ref: "wyst-asset:sha256-" });
    await expect.poll(() => page.locator("figure.wyst-image img").nth(1).getAttribute("src")).toMatch(/^blob:/);
  });

  it("shows no drop and changes nothing in a read-only editor", async () => {
    await editor(SENTENCES);
    const point = await pointAt([1, 5]);
    const dropped = await dropFile(point, true);
    expect(dropped).toEqual({ overPrevented: false, target: null });
    expect(await types()).toEqual(["paragraph", "paragraph"]);
  });
});
