// Marks and typing shortcuts in a real Chromium: the keys a writer presses and the text typed
// through the browser's own input events.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type End = [number, number];
type Run = { insert: string; attributes?: Record<string, unknown> };
type TestWindow = Window & {
  wystTest: {
    select(anchor: End, focus?: End): void;
    caret(): { anchor: End; focus: End } | undefined;
    undo(): boolean;
  };
  wyst: { children: { delta: Run[] }[] };
};

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function editor(text: string): Promise<Page> {
  const shape = JSON.stringify([["paragraph", text]]);
  page = await openApp(browser(), { main: "tests/browser/pages/wyst.ts", query: `shape=${encodeURIComponent(shape)}` });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

const settle = () =>
  page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 10)))),
  );
const runs = () =>
  page.evaluate(() => (window as unknown as TestWindow).wyst.children[0]!.delta.map((run) => ({ ...run })));
async function select(anchor: End, focus?: End): Promise<void> {
  await page.evaluate(([a, f]) => (window as unknown as TestWindow).wystTest.select(a, f), [anchor, focus] as const);
  await settle();
}
/** Types key by key, letting each input settle as a writer's pauses would. */
async function typeSlowly(text: string): Promise<void> {
  for (const key of text) {
    await page.keyboard.type(key);
    await settle();
  }
}

describe("mark keys", () => {
  it.each([
    ["Control+b", "bold"],
    ["Control+i", "italic"],
    ["Control+u", "underline"],
    ["Control+Shift+X", "strikethrough"],
  ])("%s toggles %s on a selection and as a stored mark at the caret", async (key, mark) => {
    await editor("one two");
    await select([0, 0], [0, 3]);
    await page.keyboard.press(key);
    await settle();
    expect(await runs()).toEqual([{ insert: "one", attributes: { [mark]: true } }, { insert: " two" }]);
    expect(await page.locator(`[data-wyst-root] .wyst-${mark}`).textContent()).toBe("one");
    await page.keyboard.press(key);
    await settle();
    expect(await runs()).toEqual([{ insert: "one two" }]);

    await select([0, 7]);
    await page.keyboard.press(key);
    await typeSlowly("!x");
    expect(await runs()).toEqual([{ insert: "one two" }, { insert: "!x", attributes: { [mark]: true } }]);
  });
});

describe("typing shortcuts", () => {
  it.each<[string, string, Run[]]>([
    ["closing bold", "It was **dark**", [{ insert: "It was " }, { insert: "dark", attributes: { bold: true } }]],
    ["an em dash", "a -- b", [{ insert: "a \u2014 b" }]],
    ["snake case", "snake_case_name", [{ insert: "snake_case_name" }]],
  ])("%s", async (_, typed, expected) => {
    await editor("");
    await typeSlowly(typed);
    expect(await runs()).toEqual(expected);
  });

  it("leaves the caret after the bold word and undoes the shortcut alone", async () => {
    await editor("");
    await typeSlowly("It was **dark**");
    expect((await page.evaluate(() => (window as unknown as TestWindow).wystTest.caret()))?.focus).toEqual([0, 11]);
    await page.keyboard.press("Control+z");
    await settle();
    expect(await runs()).toEqual([{ insert: "It was **dark**" }]);
  });

  it("changes nothing inside inline code", async () => {
    await editor("");
    await typeSlowly("`ab`");
    await select([0, 1]);
    await typeSlowly("*x* -- ");
    expect(await runs()).toEqual([{ insert: "a*x* -- b", attributes: { code: true } }]);
  });
});
