// Placing a new place from the plan's drawer in a real browser: the letter keys, the ghost in
// the plan and over the manuscript, the keys that move it, Enter that places it in one step, and
// Escape that leaves the book as it was.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { countCommits, outlineOf, writeOutline, type Outline } from "./outline";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

async function placementBook(outline: Outline[]): Promise<Page> {
  const page = await startApp(browser(), new FakeLibrary());
  await openNewBook(page, "Placing");
  await writeOutline(page, outline);
  return page;
}

const caretIn = (page: Page, text: string) =>
  page.locator(".manuscript [data-block-type=paragraph]", { hasText: text }).first().click();
const caretText = (page: Page) =>
  page.evaluate(
    () => document.getSelection()?.anchorNode?.parentElement?.closest("[data-block-type]")?.textContent ?? null,
  );

async function openDrawer(page: Page): Promise<void> {
  if ((await page.locator(".plan-open .plan").count()) === 0) await page.keyboard.press("Control+j");
  await page.locator(".plan-open .plan").waitFor();
  // The panel slides in and the sheet with it: what is measured is measured at rest.
  await page
    .locator(".plan-area")
    .evaluate((area) => Promise.all(area.getAnimations().map((animation) => animation.finished)));
  await page
    .locator(".sheet")
    .evaluate((sheet) => Promise.all(sheet.getAnimations().map((animation) => animation.finished)));
  await page.locator(".drawer-button").click();
  await page.locator(".drawer-entry").first().waitFor();
}

const ghostRow = (page: Page) => page.locator("[data-testid=plan-ghost]");
const ghostCard = (page: Page) => page.locator("[data-testid=placement-ghost]");

describe("placing a new place", () => {
  it("starts on the letter and not on Mod+letter, continues the split scene in the new chapter, and undoes in one step", async () => {
    const page = await placementBook([
      [
        "chapter:One",
        [
          ["scene:A", ["a one", "a two", "a three"]],
          ["scene:B", ["b"]],
        ],
      ],
    ]);
    await caretIn(page, "a two");
    const before = await outlineOf(page);
    await openDrawer(page);
    expect(await page.locator(".drawer-entry kbd").allTextContents()).toEqual(["P", "C", "S"]);
    await page.keyboard.press("Control+c");
    expect(await ghostCard(page).count()).toBe(0);
    const commits = await countCommits(page);
    await page.keyboard.press("c");
    await ghostCard(page).waitFor();
    expect(await page.locator(".drawer-entry").count()).toBe(0);
    expect(await ghostCard(page).locator(".ghost-title").textContent()).toBe("New chapter");
    expect(await ghostCard(page).locator(".ghost-num").textContent()).toBe("Chapter 2");
    expect(await page.locator("[data-testid=placement-bar] strong").textContent()).toBe("New chapter");
    expect(await ghostRow(page).textContent()).toMatch(/2\s+New chapter/);
    expect(await page.locator(".manuscript [data-placement-gap]").textContent()).toBe("a two");
    expect(
      await page.locator(".manuscript [data-block-type=paragraph][data-placement=taken]").allTextContents(),
    ).toEqual(["a two", "a three", "b"]);
    expect(await page.locator(".manuscript .wyst-editor").getAttribute("contenteditable")).toBe("false");
    // The spots of a chapter: "a two", "a three", scene B, the end; the arrows walk them.
    await page.keyboard.press("ArrowDown");
    await expect
      .poll(() => page.locator(".manuscript [data-placement-gap]").getAttribute("data-block-type"))
      .toBe("paragraph");
    expect(await page.locator(".manuscript [data-placement-gap]").textContent()).toBe("a three");
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => page.locator(".manuscript [data-placement-gap]").textContent()).toBe("a two");
    await page.keyboard.press("Enter");
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:One", [["scene:A", ["a one"]]]],
        [
          "chapter:",
          [
            ["scene:", ["a two", "a three"]],
            ["scene:B", ["b"]],
          ],
        ],
      ]);
    expect(await commits()).toBe(1);
    expect(await ghostCard(page).count()).toBe(0);
    expect(await page.locator("[data-placement]").count()).toBe(0);
    await page.keyboard.press("Control+z");
    await expect.poll(() => outlineOf(page)).toEqual(before);
    await page.close();
  }, 60_000);

  it("cancels on Escape with nothing committed and the caret back; a prologue goes before chapter 1 with the caret in it", async () => {
    const page = await placementBook([
      ["chapter:One", ["first words"]],
      ["chapter:Two", ["second words"]],
    ]);
    await caretIn(page, "second words");
    const before = await outlineOf(page);
    const commits = await countCommits(page);
    await openDrawer(page);
    await page.keyboard.press("p");
    await ghostCard(page).waitFor();
    expect(await ghostCard(page).locator(".ghost-num").textContent()).toBe("Part I");
    await page.keyboard.press("Escape");
    await expect.poll(() => ghostCard(page).count()).toBe(0);
    await expect.poll(() => caretText(page)).toBe("second words");
    expect(await outlineOf(page)).toEqual(before);
    expect(await commits()).toBe(0);

    await openDrawer(page);
    await page.locator(".drawer-entry[data-type=prologue]").click();
    await ghostCard(page).waitFor();
    await page.keyboard.press("Home");
    await expect
      .poll(() => page.locator(".manuscript [data-placement-gap]").getAttribute("data-region-type"))
      .toBe("chapter");
    // The ghost row stands before chapter 1 in the plan.
    expect(await page.locator(".plan .row").first().getAttribute("data-testid")).toBe("plan-ghost");
    await page.keyboard.press("Enter");
    await expect.poll(() => outlineOf(page)).toEqual([["prologue:", [""]], ...before]);
    const caretPlace = () =>
      page.evaluate(() => {
        const node = document.getSelection()?.anchorNode;
        const element = node instanceof Element ? node : node?.parentElement;
        return [
          element?.closest("[data-block-type]")?.getAttribute("data-block-type"),
          element?.closest(".wyst-region")?.getAttribute("data-region-type"),
        ];
      });
    await expect.poll(caretPlace).toEqual(["paragraph", "prologue"]);
    await page.close();
  }, 60_000);

  it("shows Part III for a third part, and places at the end of a book without places", async () => {
    const page = await placementBook([
      ["part:", ["a"]],
      ["part:", ["b"]],
    ]);
    await caretIn(page, "b");
    await openDrawer(page);
    await page.keyboard.press("p");
    await ghostCard(page).waitFor();
    await page.keyboard.press("End");
    await expect.poll(() => ghostCard(page).locator(".ghost-num").textContent()).toBe("Part III");
    await page.keyboard.press("Escape");

    await page.evaluate(async () => {
      type Block = { id: string };
      type Engine = {
        children: Block[];
        delete(block: Block): void;
        insertPending(type: string, props: object): Block;
        transact(change: () => unknown): Promise<void>;
      };
      const engine = (window as unknown as { __tanselTest: { app: { library: { open: { engine: Engine } } } } })
        .__tanselTest.app.library.open.engine;
      for (const block of [...engine.children]) engine.delete(block);
      engine.insertPending("paragraph", { text: "only text" });
      await engine.transact(() => undefined);
    });
    await caretIn(page, "only text");
    await openDrawer(page);
    expect(await page.locator(".plan-empty").count()).toBe(1);
    await page.keyboard.press("c");
    await ghostRow(page).waitFor();
    expect(await page.locator(".plan-empty").count()).toBe(0);
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await expect.poll(() => outlineOf(page)).toEqual(["only text", ["chapter:", [""]]]);
    await page.close();
  }, 60_000);

  it("ignores Mod+Enter and a held Enter, cancels on a click outside the sheet, and places where the sheet is clicked", async () => {
    const page = await placementBook([["chapter:One", ["one a", "one b", "one c"]]]);
    await caretIn(page, "one a");
    const before = await outlineOf(page);
    const commits = await countCommits(page);
    await openDrawer(page);
    await page.keyboard.press("c");
    await ghostCard(page).waitFor();
    await page.keyboard.press("Control+Enter");
    await page.keyboard.press("Alt+Enter");
    await page.evaluate(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", repeat: true, bubbles: true })),
    );
    // The bar floats over the sheet: a click on it is not a click on the text.
    await page.locator("[data-testid=placement-bar]").click();
    expect(await ghostCard(page).count()).toBe(1);
    expect([await outlineOf(page), await commits()]).toEqual([before, 0]);
    await page.locator(".plan-head").click();
    await expect.poll(() => ghostCard(page).count()).toBe(0);
    expect([await outlineOf(page), await commits()]).toEqual([before, 0]);

    await openDrawer(page);
    // Spots are aimed at as they stand with no room open: measure the text before the placement.
    const target = (await page.locator(".manuscript [data-block-type=paragraph]", { hasText: "one c" }).boundingBox())!;
    await page.keyboard.press("c");
    await ghostCard(page).waitFor();
    await page.mouse.click(target.x + 20, target.y + 2);
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:One", ["one a", "one b"]],
        ["chapter:", ["one c"]],
      ]);
    expect(await commits()).toBe(1);
    await page.close();
  }, 60_000);

  it("drags an entry onto the manuscript and places it where released; a press that moves 4 px is no drag, and a release over the plan places nothing", async () => {
    const page = await placementBook([["chapter:One", ["one a", "one b", "one c"]]]);
    await caretIn(page, "one a");
    const commits = await countCommits(page);
    const paragraph = (text: string) => page.locator(".manuscript [data-block-type=paragraph]", { hasText: text });
    const flying = page.locator("[data-testid=drawer-flying]");
    const press = async () => {
      const entry = page.locator(".drawer-entry[data-type=chapter]");
      const box = (await entry.boundingBox())!;
      await page.mouse.move(box.x + 10, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + 14, box.y + box.height / 2);
      return (await entry.locator(".drawer-name").textContent())!;
    };
    await openDrawer(page);
    // Spots are aimed at as they stand with no room open: measure the text before the drag.
    const target = (await paragraph("one c").boundingBox())!;
    const name = await press();
    expect(await ghostCard(page).count()).toBe(0);
    expect(await flying.count()).toBe(0);
    const start = (await paragraph("one a").boundingBox())!;
    await page.mouse.move(start.x + 20, start.y + 4, { steps: 5 });
    await ghostCard(page).waitFor();
    expect(await page.locator(".drawer-entry").count()).toBe(0);
    expect(await flying.locator(".drawer-name").textContent()).toBe(name);
    await page.mouse.move(target.x + 20, target.y + 2, { steps: 4 });
    await expect.poll(() => page.locator(".manuscript [data-placement-gap]").textContent()).toBe("one c");
    await page.mouse.up();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:One", ["one a", "one b"]],
        ["chapter:", ["one c"]],
      ]);
    expect(await commits()).toBe(1);
    expect(await flying.count()).toBe(0);

    const placed = await outlineOf(page);
    await openDrawer(page);
    await press();
    const plan = (await page.locator(".plan-list").boundingBox())!;
    await page.mouse.move(plan.x + plan.width / 2, plan.y + 4, { steps: 5 });
    await ghostCard(page).waitFor();
    await page.mouse.up();
    await expect.poll(() => ghostCard(page).count()).toBe(0);
    expect(await outlineOf(page)).toEqual(placed);
    expect(await commits()).toBe(1);
    expect(await flying.count()).toBe(0);
    await page.close();
  }, 60_000);
});
