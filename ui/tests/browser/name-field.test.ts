// The author's name field in a real Chromium: dragging the marker, Option and an arrow, and clicks
// on words and gaps move the cut before the surname, which its owner stores in local storage.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openApp, useBrowser } from "./harness";

vi.setConfig({ testTimeout: 60_000 });
const browser = useBrowser();

let page: Page;
afterEach(async () => {
  await page?.close();
});

async function field(name: string): Promise<Page> {
  page = await openApp(browser(), {
    main: "tests/browser/pages/nameField.ts",
    query: `name=${encodeURIComponent(name)}`,
  });
  await page.waitForFunction(() => (window as { fieldReady?: boolean }).fieldReady === true);
  if (name.trim().includes(" ")) await page.locator(".marker.placed").waitFor();
  return page;
}

const storedCuts = () => page.evaluate(() => localStorage.getItem("tansel.export.authorCuts"));
const surname = () => page.locator("[role=group]").getAttribute("data-surname");
const settle = () => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));

async function centreOf(selector: string, index = 0): Promise<{ x: number; y: number }> {
  const box = (await page.locator(selector).nth(index).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** The marker's centre against the centre of the gap before the word of that index. */
async function markerOffFromGap(cut: number): Promise<number> {
  const marker = await centreOf(".marker");
  const gap = await centreOf(".gap", cut - 1);
  return Math.abs(marker.x - gap.x);
}

describe("the author's name field", () => {
  it("shows the default cut, and stores nothing until the writer moves it", async () => {
    await field("Jean de la Fontaine");
    expect(await surname()).toBe("de la Fontaine");
    expect(await page.locator(".word.surname").allTextContents()).toEqual(["de", "la", "Fontaine"]);
    expect(await page.locator(".gap").evaluateAll((gaps) => gaps.map((gap) => gap.getAttribute("aria-label")))).toEqual(
      ["Cut before “de”", "Cut before “la”", "Cut before “Fontaine”"],
    );
    expect(await markerOffFromGap(1)).toBeLessThan(2);
    expect(await storedCuts()).toBeNull();
  });

  it("moves the cut with a drag of the marker and springs it back to its gap", async () => {
    await field("Jean de la Fontaine");
    const start = await centreOf(".marker");
    const target = await centreOf(".gap", 2);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(target.x + 3, start.y, { steps: 8 });
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Jean de la Fontaine": 3 });
    await page.mouse.up();
    await settle();
    expect(await surname()).toBe("Fontaine");
    expect(await markerOffFromGap(3)).toBeLessThan(2);
  });

  it("moves the cut one word with Option and an arrow, and stores nothing when it cannot move", async () => {
    await field("Jean de la Fontaine");
    await page.locator("[role=group]").focus();
    await page.keyboard.press("Alt+ArrowRight");
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Jean de la Fontaine": 2 });
    await page.keyboard.press("Alt+ArrowLeft");
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Jean de la Fontaine": 1 });
    await page.evaluate(() => localStorage.removeItem("tansel.export.authorCuts"));
    await page.keyboard.press("Alt+ArrowLeft");
    expect(await storedCuts()).toBeNull();
    expect(await surname()).toBe("de la Fontaine");
  });

  it("sets the cut at the gap nearest a click on a word or a gap", async () => {
    await field("Ana María Ruiz Picasso");
    await page
      .locator(".word")
      .nth(2)
      .click({ position: { x: 1, y: 5 } });
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Ana María Ruiz Picasso": 2 });
    await page.locator(".gap").nth(0).click();
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Ana María Ruiz Picasso": 1 });
    expect(await surname()).toBe("María Ruiz Picasso");
  });

  it("edits the name on Enter, keeps the cut of the same words, and returns to the words on Escape", async () => {
    await field("Sarah Roriv");
    await page.locator("[role=group]").focus();
    await page.keyboard.press("Enter");
    const input = page.locator("input[aria-label=Author]");
    expect(await input.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.type(" Lune");
    expect(await page.evaluate(() => localStorage.getItem("tansel.export.author"))).toBe("Sarah Roriv Lune");
    await page.keyboard.press("Escape");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("role"))).toBe("group");
    expect(await surname()).toBe("Lune");
    await page.keyboard.press("Alt+ArrowLeft");
    expect(JSON.parse((await storedCuts())!)).toEqual({ "Sarah Roriv Lune": 1 });
    expect(await surname()).toBe("Roriv Lune");
  });

  it("types a name from nothing, with no marker for a single word, and edits it again on a double click", async () => {
    await field("");
    const input = page.locator("input[aria-label=Author]");
    expect(await input.getAttribute("placeholder")).toBe("Your name");
    await input.fill("Roriv");
    await input.press("Enter");
    expect(await surname()).toBe("Roriv");
    expect(await page.locator(".marker").count()).toBe(0);
    await page.locator(".word").click();
    expect(await storedCuts()).toBeNull();
    await page.locator(".word").dblclick();
    expect(await input.evaluate((element) => element === document.activeElement)).toBe(true);
  });
});
