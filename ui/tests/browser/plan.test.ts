// The plan panel on fixture books in a real browser: its rows and their open rules, choosing
// blocks, the keys that move places, the type menu, renaming the book and settling goals.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { useBrowser } from "./harness";
import { countCommits, outlineOf, writeOutline, type Outline } from "./outline";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

async function planBook(
  outline: Outline[],
  title = "Plans",
  locale = "en-US",
): Promise<{ page: Page; library: FakeLibrary }> {
  const library = new FakeLibrary();
  const page = await startApp(browser(), library, { locale });
  await openNewBook(page, title);
  await writeOutline(page, outline);
  await page.keyboard.press("Control+j");
  await page.locator(".plan-open .plan").waitFor();
  return { page, library };
}

/** The caret in the paragraph that reads `text`, the editor focused. */
async function caretIn(page: Page, text: string): Promise<void> {
  await page.locator(".manuscript [data-block-type=paragraph]", { hasText: text }).first().click();
}

/** The rows as the writer reads them: name (and number) of each, indented by depth. */
function rowTexts(page: Page): Promise<string[]> {
  return page
    .locator(".plan .row")
    .evaluateAll((rows) =>
      rows.map(
        (row) =>
          `${"  ".repeat(Number((row as HTMLElement).style.getPropertyValue("--indent")))}${row.querySelector(".row-name")!.textContent!.replace(/\s+/g, " ").trim()}`,
      ),
    );
}

const placeRow = (page: Page, name: string) =>
  page.locator(".plan .row[data-place]", { has: page.locator(".row-text", { hasText: new RegExp(`^${name}$`) }) });

describe("the plan's rows", () => {
  it("shows the empty text without places, then the lead run, numbered places and untitled names", async () => {
    const { page } = await planBook(["Just a note."]);
    await expect
      .poll(() => page.locator(".plan-empty").textContent())
      .toBe("The plan will appear with your first scenes.");
    expect(await page.locator(".plan .row").count()).toBe(0);

    await writeOutline(page, [
      "Before the story.",
      "   ",
      "A second line.",
      ["prologue:", ["It began."]],
      [
        "part:The Coast",
        [
          [
            "chapter:",
            [
              ["scene:", ["Mara waited on the far bank with the ledger."]],
              ["scene:Night", ["Dark."]],
            ],
          ],
        ],
      ],
    ]);
    await caretIn(page, "Before the story.");
    await page.locator(".plan .row[data-row='run:book']").waitFor();
    expect(await page.locator(".plan-empty").count()).toBe(0);
    expect(await page.locator(".plan .row[data-row='run:book'] .row-name").textContent()).toBe("2 blocks");
    // The chapter holds only scenes: it stays closed while the caret is elsewhere.
    await expect.poll(() => rowTexts(page)).toEqual(["2 blocks", "α Prologue", "I The Coast", "  1 Chapter 1"]);
    expect(await page.locator(".plan .row.untitled").count()).toBe(1);
    await page.close();
  }, 60_000);

  it("opens a chapter of scenes while the caret is in it, and keeps one opened by hand", async () => {
    const { page } = await planBook([
      "Opening.",
      [
        "chapter:One",
        [
          ["scene:", ["First scene text goes on and on here."]],
          ["scene:B", ["Second."]],
        ],
      ],
      ["chapter:Two", [["scene:C", ["Third."]]]],
    ]);
    await caretIn(page, "Opening.");
    await expect.poll(() => rowTexts(page)).toEqual(["1 block", "1 One", "2 Two"]);
    await caretIn(page, "Second.");
    await expect
      .poll(() => rowTexts(page))
      .toEqual(["1 block", "1 One", "  1 First scene text goes on and…", "  2 B", "2 Two"]);
    await expect.poll(() => page.locator(".plan .row.here .row-text").textContent()).toBe("B");
    await caretIn(page, "Opening.");
    await expect.poll(() => rowTexts(page)).toEqual(["1 block", "1 One", "2 Two"]);
    await placeRow(page, "Two").locator(".chevron").click();
    await caretIn(page, "Second.");
    await expect
      .poll(() => rowTexts(page))
      .toEqual(["1 block", "1 One", "  1 First scene text goes on and…", "  2 B", "2 Two", "  1 C"]);
    await caretIn(page, "Opening.");
    await expect.poll(() => rowTexts(page)).toEqual(["1 block", "1 One", "2 Two", "  1 C"]);
    // A click on a place row puts the caret in its first text.
    await placeRow(page, "C").click();
    await expect
      .poll(() =>
        page.evaluate(
          () => document.getSelection()?.anchorNode?.parentElement?.closest("[data-block-type]")?.textContent,
        ),
      )
      .toBe("Third.");
    await page.close();
  });

  it("chooses a run of blocks with Shift-click, and only the clicked block in another place", async () => {
    const { page } = await planBook([
      ["chapter:One", ["a one", "b two", "c three", "d four"]],
      ["chapter:Two", ["e five"]],
    ]);
    await placeRow(page, "One").locator(".chevron").click();
    await placeRow(page, "Two").locator(".chevron").click();
    const block = (text: string) => page.locator(".plan .row.block", { hasText: text });
    await block("b two").click();
    await block("d four").click({ modifiers: ["Shift"] });
    const chosen = () => page.locator(".plan .row.chosen .row-text").allTextContents();
    expect(await chosen()).toEqual(["b two…", "c three…", "d four…"]);
    await block("e five").click({ modifiers: ["Shift"] });
    expect(await chosen()).toEqual(["e five…"]);
    await placeRow(page, "One").click();
    expect(await chosen()).toEqual([]);
    await page.close();
  });
});

describe("restructuring from the plan", () => {
  it("shakes the first chapter on Alt+ArrowUp, moves the second up with it, and undoes from the plan", async () => {
    const { page } = await planBook([
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ]);
    const before = await outlineOf(page);
    const commits = await countCommits(page);
    // The shake lasts 160 ms: the rows it played on are recorded as it starts.
    await page.evaluate(() => {
      const scope = window as unknown as { shaken: string[] };
      scope.shaken = [];
      const animate = Element.prototype.animate;
      Element.prototype.animate = function (this: Element, keyframes, options) {
        if (typeof options === "object" && options.id === "shake")
          scope.shaken.push(this.querySelector(".row-text")?.textContent ?? "");
        return animate.call(this, keyframes, options);
      };
    });
    const first = placeRow(page, "One");
    await first.focus();
    await page.keyboard.press("Alt+ArrowUp");
    await expect.poll(() => page.evaluate(() => (window as unknown as { shaken: string[] }).shaken)).toEqual(["One"]);
    expect(await outlineOf(page)).toEqual(before);
    expect(await commits()).toBe(0);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Alt+ArrowUp");
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:Two", ["b"]],
        ["chapter:One", ["a"]],
      ]);
    expect(await commits()).toBe(1);
    // The moved chapter's row keeps the focus.
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.querySelector(".row-text")?.textContent))
      .toBe("Two");
    await page.keyboard.press("Control+z");
    await expect.poll(() => outlineOf(page)).toEqual(before);
    await page.close();
  });

  it("offers the types, where a change leaves the parent, Enter and Leave, in the caret's type menu", async () => {
    const { page } = await planBook([
      [
        "chapter:One",
        [
          ["scene:A", ["a"]],
          ["scene:B", ["b"]],
        ],
      ],
      ["scene:C", ["c"]],
    ]);
    const menu = page.locator(".tag-menu");
    const type = (id: string) => menu.locator(`[data-type=${id}]`);
    const openMenu = async (text: string) => {
      await caretIn(page, text);
      await page.locator(".plan .row.here .tag").click();
      await menu.waitFor();
    };
    const focusedType = () => page.evaluate(() => document.activeElement?.getAttribute("data-type"));

    await openMenu("b");
    expect(await focusedType()).toBe("scene");
    expect(await type("scene").getAttribute("aria-checked")).toBe("true");
    expect(await type("chapter").locator(".tag-leaves").textContent()).toBe("leaves “One”");
    expect(await type("scene").locator(".tag-leaves").count()).toBe(0);
    // A scene cannot enter the scene before it.
    expect(await menu.locator("[data-action=enter]").count()).toBe(0);
    expect(await menu.locator("[data-action=leave]").textContent()).toContain("Leave “One”");
    await page.keyboard.press("ArrowUp");
    expect(await focusedType()).toBe("chapter");
    await page.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("here"))).toBe(true);

    await page.locator(".plan .row.here .tag").click();
    await menu.locator("[data-action=leave]").click();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        ["chapter:One", [["scene:A", ["a"]]]],
        ["scene:B", ["b"]],
        ["scene:C", ["c"]],
      ]);

    await openMenu("b");
    expect(await menu.locator("[data-action=enter]").textContent()).toContain("Enter “One”");
    expect(await menu.locator("[data-action=leave]").count()).toBe(0);
    await menu.locator("[data-action=enter]").click();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        [
          "chapter:One",
          [
            ["scene:A", ["a"]],
            ["scene:B", ["b"]],
          ],
        ],
        ["scene:C", ["c"]],
      ]);

    const commits = await countCommits(page);
    await openMenu("c");
    await type("chapter").click();
    await expect
      .poll(() => outlineOf(page))
      .toEqual([
        [
          "chapter:One",
          [
            ["scene:A", ["a"]],
            ["scene:B", ["b"]],
          ],
        ],
        ["chapter:C", ["c"]],
      ]);
    expect(await commits()).toBe(1);
    await page.close();
  }, 60_000);
});

describe("the plan's head and goals", () => {
  it("renames the book on a double-click and Enter, and leaves it on Escape", async () => {
    const { page, library } = await planBook([["chapter:One", ["a"]]], "Old Title");
    // The title itself: the head's middle lies a few pixels from the title's lower edge.
    const head = page.locator(".plan-title-line");
    await head.dblclick();
    const field = page.locator(".plan-title-field");
    expect(
      await field.evaluate((input: HTMLInputElement) => [input.value, input.selectionStart, input.selectionEnd]),
    ).toEqual(["Old Title", 0, 9]);
    await page.keyboard.type("Kept Out");
    await page.keyboard.press("Escape");
    expect(await page.locator(".plan-title").textContent()).toBe("Old Title");
    await head.dblclick();
    // The keys go to the field once it is there again and has the focus.
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.classList.contains("plan-title-field") ?? false), {
        timeout: 5000,
      })
      .toBe(true);
    await page.keyboard.type("  New Title ");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".plan-title").textContent(), { timeout: 5000 }).toBe("New Title");
    expect([...library.books.values()].map((book) => book.manifest.title)).toEqual(["New Title"]);
    await page.close();
  });

  it("settles a place's reached goal once the words have rested", async () => {
    const { page } = await planBook([["chapter:One", ["one two"]]]);
    const reached = () =>
      page.evaluate(() => {
        type Place = { regionType?: string; rawFields: Record<string, unknown> };
        const engine = (
          window as unknown as { __tanselTest: { app: { library: { open: { engine: { children: Place[] } } } } } }
        ).__tanselTest.app.library.open.engine;
        return engine.children[0]!.rawFields.goalReached ?? null;
      });
    await page.evaluate(() => {
      type Open = { engine: { children: unknown[] }; goals: { setPlaceGoal(place: unknown, value: number): boolean } };
      const open = (window as unknown as { __tanselTest: { app: { library: { open: Open } } } }).__tanselTest.app
        .library.open;
      open.goals.setPlaceGoal(open.engine.children[0], 3);
    });
    await caretIn(page, "one two");
    await page.keyboard.press("End");
    // One input: the words change once, and the wait starts from there.
    await page.keyboard.insertText(" three");
    expect(await reached()).toBe(null);
    await expect.poll(reached, { timeout: 3000 }).toMatchObject({ words: 3 });
    await page.close();
  });
});

/** Gives the place "type:title" a goal in words. */
function setGoal(page: Page, title: string, value: number): Promise<void> {
  return page.evaluate(
    ([title, value]) => {
      type Place = { title?: string; children?: Place[] };
      type Open = { engine: { children: Place[] }; goals: { setPlaceGoal(place: unknown, value: number): boolean } };
      const open = (window as unknown as { __tanselTest: { app: { library: { open: Open } } } }).__tanselTest.app
        .library.open;
      const find = (blocks: Place[]): Place | undefined =>
        blocks.map((b) => (b.title === title ? b : find(b.children ?? []))).find(Boolean);
      open.goals.setPlaceGoal(find(open.engine.children), value as number);
    },
    [title, value] as const,
  );
}

const box = (locator: ReturnType<Page["locator"]>) =>
  locator.evaluate((element) => element.getBoundingClientRect().toJSON() as DOMRect);

describe("the plan's labels, goal pill, sliding names and goal popover", () => {
  it.each([
    ["en-US", ["Part I", "Chapter 1", "Chapter 2", "Part II"]],
    ["fr-FR", ["Partie I", "Chapitre 1", "Chapitre 2", "Partie II"]],
  ])(
    "names untitled places in the book's language (%s)",
    async (locale, names) => {
      const { page } = await planBook(
        [
          [
            "part:",
            [
              ["chapter:", ["a", ["scene:", ["s"]]]],
              ["chapter:", ["b"]],
            ],
          ],
          ["part:", ["c"]],
        ],
        "Plans",
        locale,
      );
      await caretIn(page, "c");
      await expect.poll(() => page.locator(".plan .row[data-place] .row-text").allTextContents()).toEqual(names);
      await page.close();
    },
    60_000,
  );

  it("shows the pill after a pause, follows the pointer at once, says Set a goal only on the words, and stands by a row focused from the keys", async () => {
    const { page } = await planBook([
      ["chapter:One", ["one two three"]],
      ["chapter:Two", ["four"]],
      ["chapter:Three", ["five"]],
    ]);
    await caretIn(page, "five");
    await setGoal(page, "One", 1000);
    const pill = page.locator(".plan-pill-layer .goal-pill");
    const words = Number(await placeRow(page, "One").locator(".row-count").textContent());
    const goalText = `${words} / 1,000 · ${Math.round(words / 10)}%`;
    const hover = async (name: string, part: string) => {
      const target = await box(placeRow(page, name).locator(part));
      await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2);
    };

    await hover("One", ".row-text");
    await expect.poll(() => pill.textContent()).toBe(goalText);
    expect(await pill.getAttribute("class")).toContain("first");
    // Measured once its entrance (a short slide from the left) is over.
    await expect.poll(() => pill.evaluate((element) => element.getAnimations().length)).toBe(0);
    const [pillBox, countBox, panelBox] = [
      await box(pill),
      await box(placeRow(page, "One").locator(".row-count")),
      await box(page.locator(".plan")),
    ];
    expect(pillBox.left).toBeCloseTo(panelBox.right + 8, 0);
    expect(pillBox.top + pillBox.height / 2).toBeCloseTo(countBox.top + countBox.height / 2, 0);

    // A row without a goal offers one only while the pointer is on its words.
    await hover("Two", ".row-text");
    await expect.poll(() => pill.count()).toBe(0);
    await hover("Two", ".row-count");
    await expect.poll(() => pill.textContent()).toBe("Set a goal");
    expect(await pill.getAttribute("class")).toContain("empty");
    await hover("One", ".row-text");
    expect(await pill.textContent()).toBe(goalText);
    expect(await pill.getAttribute("class")).not.toContain("first");
    await page.mouse.move(panelBox.right + 300, 200);
    await expect.poll(() => pill.count()).toBe(0);

    // From the keys: the focused row with a goal shows its pill, and the pointer leaves it there for a moment.
    await placeRow(page, "Two").focus();
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => pill.textContent()).toBe(goalText);
    await page.close();
  });

  it.each([
    [
      "a long name slides while hovered and comes back",
      "The very long title of a scene that cannot fit in the plan at all",
      "no-preference",
      true,
    ],
    ["a short name stays", "Short", "no-preference", false],
    [
      "a long name stays under reduced motion",
      "The very long title of a scene that cannot fit in the plan at all",
      "reduce",
      false,
    ],
  ] as const)("%s", async (_, title, motion, slides) => {
    const { page } = await planBook([
      [
        "chapter:One",
        [
          [`scene:${title}`, ["a"]],
          ["scene:B", ["b"]],
        ],
      ],
    ]);
    await page.emulateMedia({ reducedMotion: motion });
    await caretIn(page, "b");
    const name = placeRow(page, title).locator(".row-text");
    const shift = () => name.evaluate((element) => new DOMMatrix(getComputedStyle(element).transform).m41);
    await name.hover();
    if (slides) {
      await expect.poll(shift, { timeout: 5000 }).toBeLessThan(-5);
      await page.mouse.move(600, 400);
      await expect.poll(shift, { timeout: 2000 }).toBe(0);
    } else {
      await new Promise((resolve) => setTimeout(resolve, 800));
      expect(await shift()).toBe(0);
      expect(await name.evaluate((element) => element.getAnimations().length)).toBe(0);
    }
    await page.close();
  });

  it("opens the goal popover below its row, and above a row near the plan's bottom once the plan has scrolled", async () => {
    const chapters: Outline[] = Array.from({ length: 40 }, (_, index) => [
      `chapter:C${index + 1}`,
      [`text ${index + 1}`],
    ]);
    const { page } = await planBook(chapters);
    await caretIn(page, "text 1");
    const popover = page.locator(".goal-popover");
    const check = async (name: string, side: "below" | "above") => {
      const count = placeRow(page, name).locator(".row-count");
      await count.click();
      await popover.waitFor();
      // Measured once its entrance has finished moving it.
      await popover.evaluate((element) =>
        Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished)),
      );
      const [pop, row, counted, panel] = [
        await box(popover),
        await box(placeRow(page, name)),
        await box(count),
        await box(page.locator(".plan")),
      ];
      expect(pop.left - panel.left).toBeCloseTo(
        Math.max(4, Math.min(panel.width - 252, counted.right - panel.left - 244)),
        0,
      );
      if (side === "below") expect(pop.top).toBeCloseTo(row.bottom + 4, 0);
      else expect(pop.top).toBeCloseTo(row.top - 4 - 190, 0);
      await page.keyboard.press("Escape");
      await expect.poll(() => popover.count()).toBe(0);
    };
    await check("C2", "below");
    await page.locator(".plan").evaluate((plan) => (plan.scrollTop = plan.scrollHeight));
    await check("C40", "above");
    await page.close();
  }, 60_000);
});
