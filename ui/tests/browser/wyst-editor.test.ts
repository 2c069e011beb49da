import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openApp, useBrowser } from "./harness";

const browser = useBrowser();

type Spec = [string, string, Record<string, unknown>?][];

async function editor(spec: Spec | number, extra = ""): Promise<Page> {
  const query = typeof spec === "number" ? `blocks=${spec}` : `spec=${encodeURIComponent(JSON.stringify(spec))}`;
  const page = await openApp(browser(), { main: "tests/browser/pages/wyst.ts", query: query + extra, prepare: async (p) => { p.on("console", (m) => console.log("PAGE", m.type(), m.text())); p.on("pageerror", (e) => console.log("PAGEERROR", e.message, e.stack)); } });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}

const texts = (page: Page) => page.evaluate(() => (window as any).wystTest.texts() as string[]);
const caret = (page: Page) => page.evaluate(() => (window as any).wystTest.caret());
const select = (page: Page, anchor: [number, number], focus?: [number, number]) =>
  page.evaluate(([a, f]) => (window as any).wystTest.select(a, f), [anchor, focus] as const);
const settle = (page: Page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20))));

describe("typing", () => {
  it("types into a paragraph and keeps the caret after the typed text", async () => {
    const page = await editor([["paragraph", "Hello"]]);
    await select(page, [0, 5]);
    await page.keyboard.type(" world");
    await settle(page);
    expect(await texts(page)).toEqual(["Hello world"]);
    expect(await caret(page)).toEqual({ anchor: [0, 11], focus: [0, 11] });
    await page.close();
  });
});
