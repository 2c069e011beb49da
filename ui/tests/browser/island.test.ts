// The island and the new-computer dialog in a real browser: the island's size follows what it
// shows, typing shrinks it to its ring and closes its card, and the dialog holds the focus and
// the stage until it is answered.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { WritingJournal } from "../../src/app/writing/journal";
import { FakeLibrary } from "./fakeLibrary";
import type { CommandHandler } from "./harness";
import { useBrowser } from "./harness";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

const islandBox = (page: Page) =>
  page.locator(".island").evaluate((e: HTMLElement) => ({ width: e.offsetWidth, height: e.offsetHeight }));

/** The identity commands of this installation, and a book whose one journal is another computer's. */
function otherComputersBook(): Record<string, CommandHandler> {
  const record = {
    id: "here0000000000000000000000000000",
    mine: ["here0000000000000000000000000000"],
    refused: [] as string[],
    names: {},
  };
  const foreign = new WritingJournal("away0000000000000000000000000000");
  const day = Date.UTC(2026, 1, 2, 9);
  foreign.doc.getList("records").push({
    v: 1,
    k: "stretch",
    from: day,
    to: day + 600_000,
    offset: 0,
    written: 40,
    pasted: 0,
    removed: 0,
    ms: 500_000,
  } as never);
  foreign.doc.getMap("header").set("author", "Mara Stone");
  foreign.doc.commit();
  const entries: Record<string, Uint8Array> = { "journals/away0000000000000000000000000000.loro": foreign.toBytes() };
  const answer = () => ({ json: record });
  return {
    identity_get: answer,
    identity_add_mine: (call) => {
      record.mine.push((call.json() as { id: string }).id);
      return answer();
    },
    identity_refuse: (call) => {
      record.refused.push((call.json() as { id: string }).id);
      return answer();
    },
    identity_set_name: answer,
    book_entry_names: () => ({ json: ["mimetype", "manifest.json", "book.loro", ...Object.keys(entries)] }),
    book_entry_read: (call) => ({ bytes: entries[(call.json() as { name: string }).name]! }),
  };
}

describe("the island", () => {
  it("is the ring alone until a period starts and while typing; then as wide as its count; open, 372 wide", async () => {
    const page = await startApp(browser(), new FakeLibrary());
    await openNewBook(page, "Tides");
    await page.locator(".island").waitFor();
    expect(await islandBox(page)).toEqual({ width: 32, height: 32 });
    await page.keyboard.type("One two three");
    await page.waitForFunction(() => document.querySelector(".book-stage")?.classList.contains("typing"));
    expect(await page.locator(".island").evaluate((e) => e.classList.contains("ring-only"))).toBe(true);
    // A mouse move ends the typing state.
    await page.mouse.move(600, 400);
    await page.mouse.move(610, 400);
    await page.waitForFunction(() => !document.querySelector(".island")?.classList.contains("ring-only"));
    expect(await page.locator(".island .count").textContent()).toBe("+3 words");
    await page.waitForFunction(() => {
      const island = document.querySelector<HTMLElement>(".island")!;
      const rest = island.querySelector<HTMLElement>(".rest")!;
      return island.offsetWidth === rest.offsetWidth && island.offsetHeight === 32;
    });

    await page.locator(".island").click();
    await page.waitForFunction(() => {
      const island = document.querySelector<HTMLElement>(".island")!;
      const card = island.querySelector<HTMLElement>(".card");
      return !!card && island.offsetWidth === 372 && island.offsetHeight === card.offsetHeight;
    });
    expect(await page.locator("[data-testid=island-today]").innerText()).toMatch(/^3\s+words today$/);

    // A goal makes the card taller; the rest view then shows the percent on hover.
    const field = page.locator(".book-goal .goal-field");
    await field.fill("10");
    await field.press("Enter");
    expect(await page.evaluate(() => document.activeElement?.classList.contains("island"))).toBe(true);
    await page.mouse.click(640, 600);
    await page.waitForFunction(() => !document.querySelector(".island.open"));
    await page.locator(".island").hover();
    expect(await page.locator(".island .percent").innerText()).toBe("· 30% of the book");
    await page.waitForFunction(() => {
      const island = document.querySelector<HTMLElement>(".island")!;
      return island.offsetWidth === island.querySelector<HTMLElement>(".rest")!.offsetWidth;
    });

    // Starting to type closes the card.
    await page.locator(".island").click();
    await page.locator(".island .card").waitFor();
    await page.locator(".manuscript .wyst-editor").click();
    await page.keyboard.type(" four");
    await page.waitForFunction(() => !document.querySelector(".island.open"));
    await page.close();
  });
});

describe("the new-computer dialog", () => {
  it("takes the focus and the stage from a book written elsewhere; Escape puts the focus back in the text", async () => {
    const library = new FakeLibrary();
    const page = await startApp(browser(), library, { backend: otherComputersBook() });
    await page.keyboard.press("n");
    await page.locator(".title-field").fill("Elsewhere");
    await page.keyboard.press("Enter");
    await page.locator(".row.on .row-title", { hasText: "Elsewhere" }).waitFor();
    await page.keyboard.press("Enter");
    const dialog = page.locator("[data-testid=new-computer]");
    await dialog.waitFor();
    expect(await dialog.locator(".name").allInnerTexts()).toEqual(["Mara Stone"]);
    expect(await dialog.locator(".intro").innerText()).toContain("this author");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("new-computer");
    expect(await page.locator(".sheet").evaluate((e) => (e as HTMLElement).inert)).toBe(true);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("It’s me");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.waitForFunction(() => !!document.activeElement?.closest(".manuscript .wyst-editor"));
    expect(await page.locator(".sheet").evaluate((e) => (e as HTMLElement).inert)).toBe(false);
    await page.close();
  });
});
