// Dragging rows in the plan with real pointer events in Chromium: the press that stays a click,
// the drops the structure refuses, spring-open rows, the shallower parent of a far-left drop and
// Escape, which leaves everything as it was.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { countCommits, outlineOf, writeOutline, type Outline } from "./outline";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

type Engine = {
  children: Block[];
  delete(block: Block): void;
  insertPending(type: string, props: object, parent?: string, index?: number): Block;
  transact(change: () => unknown): Promise<void>;
};
type Block = { id: string };

async function dragBook(outline: Outline[], caret: string): Promise<{ page: Page; commits: () => Promise<number> }> {
  const page = await startApp(browser(), new FakeLibrary());
  await openNewBook(page, "Dragging");
  await writeOutline(page, outline);
  await page.locator(".manuscript [data-block-type=paragraph]", { hasText: caret }).first().click();
  await page.keyboard.press("Control+j");
  await page.locator(".plan-open .plan .row").first().waitFor();
  // The panel slides in: rows are measured where they come to rest.
  await page
    .locator(".plan-area")
    .evaluate((area) => Promise.all(area.getAnimations().map((animation) => animation.finished)));
  return { page, commits: await countCommits(page) };
}

const row = (page: Page, name: string) =>
  page.locator(".plan .row[data-row]", { has: page.locator(".row-text", { hasText: new RegExp(`^${name}…?$`) }) });
const line = (page: Page) => page.locator(".plan .drop-line");
const rowNames = (page: Page) => page.locator(".plan .row[data-row] .row-text").allTextContents();

async function boxOf(locator: Locator): Promise<{ x: number; y: number; width: number; height: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error("no box");
  return box;
}

/** Presses on the row's name and moves (in steps, as a hand does) past the start of a drag. */
async function lift(page: Page, name: string): Promise<void> {
  const box = await boxOf(row(page, name).locator(".row-text"));
  await page.mouse.move(box.x + 4, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 4, box.y + box.height / 2 + 8, { steps: 3 });
}

/** Moves the pointer to a height in a row (0 its top, 1 its bottom) at the x of a plan depth. */
async function moveTo(page: Page, name: string, at: number, depth: number): Promise<void> {
  const [box, list] = [await boxOf(row(page, name)), await boxOf(page.locator(".plan-list"))];
  await page.mouse.move(list.x + 28 + depth * 22 + 4, box.y + box.height * at, { steps: 4 });
}

const PLAN: Outline[] = [
  [
    "chapter:One",
    [
      ["scene:A", ["a"]],
      ["scene:B", ["b"]],
    ],
  ],
  ["chapter:Two", ["c"]],
];

describe("dragging in the plan", () => {
  it("refuses a chapter over its own scenes, and counts a press that moves 4 px as a click", async () => {
    const { page, commits } = await dragBook(PLAN, "a");
    const before = await outlineOf(page);
    await lift(page, "One");
    await moveTo(page, "B", 0.3, 1);
    await expect.poll(() => page.locator(".plan .row.lifted").count()).toBe(3);
    expect(await line(page).count()).toBe(0);
    await page.mouse.up();
    expect(await outlineOf(page)).toEqual(before);
    expect(await commits()).toBe(0);

    const box = await boxOf(row(page, "Two").locator(".row-text"));
    await page.mouse.move(box.x + 4, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 4, box.y + box.height / 2 + 4, { steps: 2 });
    await page.mouse.up();
    // A click: the caret goes into chapter Two's text.
    const caretText = () =>
      page.evaluate(() => {
        type Selection = { anchorBlock?: { textBehavior?: { text: string } } };
        return (
          window as unknown as { __tanselTest: { app: { library: { open: { engine: { selection: Selection } } } } } }
        ).__tanselTest.app.library.open.engine.selection.anchorBlock?.textBehavior?.text;
      });
    await expect.poll(caretText).toBe("c");
    expect(await page.locator(".plan .row.lifted").count()).toBe(0);
    await page.close();
  }, 120_000);

  it("offers the top level to a scene dragged far left after the last scene, and its chapter otherwise", async () => {
    const { page, commits } = await dragBook(PLAN, "a");
    await lift(page, "A");
    await moveTo(page, "Two", 0.25, 2);
    await expect
      .poll(
        async () => (await line(page).count()) && line(page).evaluate((element) => (element as HTMLElement).style.left),
      )
      .toBe("50px");
    await moveTo(page, "Two", 0.25, -1);
    await expect.poll(() => line(page).evaluate((element) => (element as HTMLElement).style.left)).toBe("28px");
    await page.mouse.up();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:One", [["scene:B", ["b"]]]],
        ["scene:A", ["a"]],
        ["chapter:Two", ["c"]],
      ]);
    expect(await commits()).toBe(1);
    await page.close();
  }, 120_000);

  it("springs a closed part open after a rest, closes it on leaving, keeps it open for a drop, and restores it on Escape", async () => {
    const { page, commits } = await dragBook(
      [
        ["part:P1", [["chapter:C1", ["x"]]]],
        ["part:P2", [["chapter:C2", ["y"]]]],
      ],
      "x",
    );
    await expect.poll(() => rowNames(page)).toEqual(["P1", "C1", "P2"]);
    await lift(page, "C1");
    await moveTo(page, "P2", 0.5, 1);
    await expect.poll(() => rowNames(page), { timeout: 8000 }).toEqual(["P1", "C1", "P2", "C2"]);
    await moveTo(page, "P1", 0.5, 1);
    await expect.poll(() => rowNames(page)).toEqual(["P1", "C1", "P2"]);
    await moveTo(page, "P2", 0.5, 1);
    await expect.poll(() => rowNames(page), { timeout: 8000 }).toEqual(["P1", "C1", "P2", "C2"]);
    await page.keyboard.press("Escape");
    await expect.poll(() => rowNames(page)).toEqual(["P1", "C1", "P2"]);
    expect(await page.locator(".plan .row.lifted").count()).toBe(0);
    expect(await line(page).count()).toBe(0);
    await page.mouse.up();
    expect(await commits()).toBe(0);

    await lift(page, "C1");
    await moveTo(page, "P2", 0.5, 1);
    await expect.poll(() => rowNames(page), { timeout: 8000 }).toEqual(["P1", "C1", "P2", "C2"]);
    await moveTo(page, "C2", 0.9, 1);
    await expect.poll(() => line(page).count()).toBe(1);
    await page.mouse.up();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["part:P1", []],
        [
          "part:P2",
          [
            ["chapter:C2", ["y"]],
            ["chapter:C1", ["x"]],
          ],
        ],
      ]);
    await expect.poll(() => rowNames(page)).toEqual(["P1", "P2", "C2", "C1"]);
    await page.close();
  }, 120_000);

  it("drops nothing for chosen paragraphs that are no longer adjacent", async () => {
    const { page, commits } = await dragBook(
      [
        ["chapter:One", ["p one", "p two", "p three"]],
        ["chapter:Two", ["q"]],
      ],
      "q",
    );
    await row(page, "One").locator(".chevron").click();
    await row(page, "p one").click();
    await row(page, "p two").click({ modifiers: ["Shift"] });
    // A paragraph comes between the two chosen ones.
    await page.evaluate(async () => {
      const engine = (window as unknown as { __tanselTest: { app: { library: { open: { engine: Engine } } } } })
        .__tanselTest.app.library.open.engine;
      engine.insertPending("paragraph", { text: "between" }, engine.children[0]!.id, 1);
      await engine.transact(() => undefined);
    });
    await row(page, "between").waitFor();
    const before = await outlineOf(page);
    const baseline = await commits();
    await lift(page, "p one");
    await expect.poll(() => page.locator(".plan .row.lifted").count()).toBe(2);
    await moveTo(page, "Two", 0.9, 1);
    expect(await line(page).count()).toBe(0);
    await page.mouse.up();
    expect(await outlineOf(page)).toEqual(before);
    expect(await commits()).toBe(baseline);
    await page.close();
  }, 120_000);
});
