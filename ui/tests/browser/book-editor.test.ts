// The book's editor in a real Chromium: typing in place titles, selections across the
// paragraphs of a place, Ctrl+Home, the caret kept clear of the sheet's faded bands, the
// optional titles, and the composition sequences WebKitGTK sends.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type Shape = [string, string, Record<string, unknown>?, Shape?][];
type End = [number, number];
type TestWindow = Window & {
  wystTest: {
    texts(): string[];
    types(): string[];
    caret(): { anchor: End; focus: End } | undefined;
    select(a: End, f?: End): void;
  };
};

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
const paragraphs = (...texts: string[]): Shape => texts.map((text) => ["paragraph", text]);

/** Part "Part One" > chapter "Arrival" > scene without title > two paragraphs; indexes 0..4. */
const BOOK: Shape = [
  place("part", "Part One", [
    place("chapter", "Arrival", [place("scene", "", paragraphs("First paragraph", "Second paragraph"))]),
  ]),
];

async function book(shape: Shape, extra = ""): Promise<Page> {
  page = await openApp(browser(), {
    main: "tests/browser/pages/book.ts",
    query: `shape=${encodeURIComponent(JSON.stringify(shape))}${extra}`,
  });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

const texts = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.texts());
const caret = () => page.evaluate(() => (window as unknown as TestWindow).wystTest.caret());
const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );
async function select(anchor: End, focus?: End): Promise<void> {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
}

describe("place titles", () => {
  it.each([
    ["a part's title", 0, "Part One", "Part One!"],
    ["a chapter's title", 1, "Arrival", "Arrival!"],
    ["an empty scene title", 2, "", "!"],
  ])("take typing in %s", async (_name, index, before, after) => {
    await book(BOOK);
    await select([index, before.length]);
    await page.keyboard.type("!");
    await settle();
    expect((await texts())[index]).toBe(after);
    expect(await caret()).toEqual({ anchor: [index, after.length], focus: [index, after.length] });
  });

  it("draw an empty title one line high, with the caret inside it", async () => {
    await book(BOOK);
    await select([2, 0]);
    const { height, caretInside } = await page.evaluate(() => {
      const title = document.querySelectorAll<HTMLElement>(".wyst-region-title")[2]!;
      return {
        height: title.getBoundingClientRect().height,
        caretInside: title.contains(document.getSelection()!.anchorNode),
      };
    });
    expect(height).toBeGreaterThan(10);
    expect(caretInside).toBe(true);
  });

  // The part's body opens with a place, so Enter makes its first paragraph; a chapter whose
  // first child is an untitled scene sends Enter to that scene's text instead.
  it.each([
    ["a part's title", [0, 3], ["Pat One", "x", "Arrival", "", "First paragraph", "Second paragraph"]],
    ["a chapter's title", [1, 3], ["Part One", "Arival", "", "xFirst paragraph", "Second paragraph"]],
  ] as const)("keep Backspace in %s and send Enter to the body", async (_name, at, after) => {
    await book(BOOK);
    await select([...at]);
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    await page.keyboard.type("x");
    await settle();
    expect(await texts()).toEqual(after);
  });
});

describe("a selection across the paragraphs of a place", () => {
  it.each([
    ["Backspace", (p: Page) => p.keyboard.press("Backspace"), ["First aragraph"], [3, 6]],
    ["Delete", (p: Page) => p.keyboard.press("Delete"), ["First aragraph"], [3, 6]],
    ["typing", (p: Page) => p.keyboard.type("x"), ["First xaragraph"], [3, 7]],
    ["Enter", (p: Page) => p.keyboard.press("Enter"), ["First ", "aragraph"], [4, 0]],
  ] as const)("is deleted by %s", async (_name, act, body, end) => {
    await book(BOOK);
    await select([3, 6], [4, 8]);
    await act(page);
    await settle();
    expect((await texts()).slice(3)).toEqual(body);
    expect((await texts()).slice(0, 3)).toEqual(["Part One", "Arrival", ""]);
    expect(await caret()).toEqual({ anchor: end, focus: end });
  });

  it("is deleted after Ctrl+A, the titles staying", async () => {
    await book(BOOK);
    await select([3, 2]);
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    await settle();
    const left = await texts();
    expect(left.slice(0, 3)).toEqual(["Part One", "Arrival", ""]);
    expect(left.slice(3).join("")).toBe("");
  });

  it("from one scene to the next deletes within each scene and merges nothing", async () => {
    await book([
      place("chapter", "One", [
        place("scene", "", paragraphs("Alpha", "Beta")),
        place("scene", "", paragraphs("Gamma", "Delta")),
      ]),
    ]);
    await select([3, 2], [5, 2]);
    await page.keyboard.press("Backspace");
    await settle();
    expect(await texts()).toEqual(["One", "", "Alpha", "Be", "", "mma", "Delta"]);
  });
});

describe("Ctrl+Home and Ctrl+End", () => {
  it.each([
    ["Control+Home", [0, 0]],
    ["Control+End", [4, 16]],
  ] as const)("%s inside a place reaches the book's edge", async (key, end) => {
    await book(BOOK);
    await select([4, 3]);
    await page.keyboard.press(key);
    await settle();
    expect(await caret()).toEqual({ anchor: end, focus: end });
  });
});

describe("compositions as WebKitGTK sends them", () => {
  type Step = ["compositionstart" | "compositionupdate" | "compositionend", string] | ["beforeinput", string, string];
  /** Sends the events to the editable root one by one, letting each handler run. */
  async function send(steps: Step[]): Promise<void> {
    for (const step of steps) {
      await page.evaluate((step) => {
        const root = document.querySelector("[data-wyst-root]")!;
        const event =
          step[0] === "beforeinput"
            ? new InputEvent("beforeinput", { inputType: step[1], data: step[2], bubbles: true, cancelable: true })
            : new CompositionEvent(step[0], { data: step[1], bubbles: true });
        // Chromium's constructor drops input types it never sends itself (insertFromComposition).
        if (step[0] === "beforeinput") Object.defineProperty(event, "inputType", { value: step[1] });
        root.dispatchEvent(event);
      }, step);
      await settle();
    }
  }

  it.each<[string, Step[], string]>([
    [
      "a dead key: a cancelled composition, then the text committed after it, then its end repeated",
      [
        ["compositionstart", ""],
        ["compositionupdate", "^"],
        ["compositionend", ""],
        ["beforeinput", "insertFromComposition", "ê"],
        ["compositionend", "ê"],
      ],
      "forêt",
    ],
    [
      "an input method's emoji within its composition",
      [
        ["compositionstart", ""],
        ["compositionupdate", "😀"],
        ["compositionend", "😀"],
      ],
      "for😀t",
    ],
    ["an input method's emoji without a composition start", [["compositionend", "😀"]], "for😀t"],
    ["text committed alone", [["beforeinput", "insertFromComposition", "ê"]], "forêt"],
  ])("types %s once", async (_name, steps, expected) => {
    await book([place("scene", "", paragraphs("fort"))]);
    await select([1, 3]);
    await send(steps);
    await page.keyboard.type("!");
    await settle();
    const at = expected.indexOf("t") + 1;
    expect((await texts())[1]).toBe(`${expected.slice(0, at - 1)}!${expected.slice(at - 1)}`);
  });
});

describe("optional titles", () => {
  const PROLOGUE: Shape = [
    place("prologue", "", paragraphs("It began at sea.")),
    place("chapter", "", paragraphs("Later.")),
  ];
  const seamState = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".wyst-region-seam")].map((seam) => ({
        open: seam.hasAttribute("data-tansel-title-open"),
        titleShown: (seam.querySelector(".wyst-region-title") as HTMLElement).getBoundingClientRect().height > 0,
      })),
    );

  it("hides an empty optional title until its label is clicked, which puts the caret in it", async () => {
    await book(PROLOGUE);
    await select([1, 0]);
    expect(await seamState()).toEqual([
      { open: false, titleShown: false },
      { open: false, titleShown: true },
    ]);
    await page.locator(".wyst-region-label").first().click();
    await settle();
    expect((await seamState())[0]).toEqual({ open: true, titleShown: true });
    expect(await caret()).toEqual({ anchor: [0, 0], focus: [0, 0] });
    await page.keyboard.type("Before");
    await settle();
    expect((await texts())[0]).toBe("Before");
  });

  it("is open while the caret is in it and closes, when empty, once the caret leaves", async () => {
    await book(PROLOGUE);
    await page.locator(".wyst-region-label").first().click();
    await settle();
    expect(await caret()).toEqual({ anchor: [0, 0], focus: [0, 0] });
    await select([1, 3]);
    expect(await caret()).toEqual({ anchor: [1, 3], focus: [1, 3] });
    expect((await seamState())[0]).toEqual({ open: false, titleShown: false });
  });
});

describe("the caret's line and the sheet's faded bands", () => {
  const LONG: Shape = [
    place("chapter", "Long", [
      place("scene", "", paragraphs(...Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1}`))),
    ]),
  ];
  /** The caret's distance from the sheet's top and bottom edges; the sheet pads 84 px at the top, 48 at the bottom. */
  const clearance = () =>
    page.evaluate(() => {
      const sheet = document.querySelector(".sheet")!.getBoundingClientRect();
      const selection = document.getSelection()!;
      const range = document.createRange();
      range.selectNodeContents(selection.focusNode!.parentElement!.closest("[data-block-id]")!);
      const line = range.getBoundingClientRect();
      return { top: line.top - sheet.top, bottom: sheet.bottom - line.bottom };
    });

  it.each([
    ["ArrowUp", "ArrowUp", 30],
    ["ArrowDown", "ArrowDown", 10],
    ["Ctrl+Home", "Control+Home", 30],
  ] as const)("keeps it clear after %s", async (_name, key, start) => {
    await book(LONG, "&scroll=400");
    await select([start, 0]);
    // The caret's line right at the sheet's top (or bottom) edge, as after the browser's own scroll.
    await page.evaluate((down) => {
      const sheet = document.querySelector(".sheet")!;
      const line = document.getSelection()!.focusNode!.parentElement!.closest("[data-block-id]")!;
      line.scrollIntoView({ block: down ? "end" : "start" });
      sheet.scrollTop += down ? 44 : -80;
    }, key === "ArrowDown");
    await page.keyboard.press(key);
    await settle();
    await settle();
    const { top, bottom } = await clearance();
    expect(top).toBeGreaterThanOrEqual(84);
    expect(bottom).toBeGreaterThanOrEqual(48);
  });

  // Typing along a line in view skips the walk over the ancestors: whatever moved the view since
  // (the writer's scroll, a sheet grown shorter under the line) still brings the line back.
  it.each([
    ["the writer scrolled it out of view", "document.querySelector('.sheet').scrollTop += 300"],
    [
      "the sheet grew shorter under it",
      "Object.assign(document.querySelector('.sheet').style, { height: '200px', paddingBottom: '0px' })",
    ],
  ])("brings it back on the next key after %s", async (_name, change) => {
    await book(LONG, "&scroll=400");
    await page.evaluate(() => {
      const sheet = document.querySelector(".sheet")!;
      sheet.scrollTop = 800;
      const top = sheet.getBoundingClientRect().top;
      const line = [...sheet.querySelectorAll("[data-block-id]")].find(
        (block) => block.getBoundingClientRect().top - top > 150,
      )!;
      document.getSelection()!.collapse(line.firstChild, 1);
    });
    await settle();
    await page.keyboard.type("ab");
    await settle();
    const before = await clearance();
    expect(before.top).toBeGreaterThanOrEqual(84);
    expect(before.bottom).toBeGreaterThanOrEqual(48);
    await page.evaluate(change);
    await settle();
    const hidden = await clearance();
    expect(hidden.top < 84 || hidden.bottom < 48).toBe(true);
    await page.keyboard.type("c");
    await settle();
    const { top, bottom } = await clearance();
    expect(top).toBeGreaterThanOrEqual(84);
    expect(bottom).toBeGreaterThanOrEqual(48);
  });
});
