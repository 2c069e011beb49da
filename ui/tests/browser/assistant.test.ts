// The assistant's settings section in a real browser: its folds take no room, the turn-on
// button scrolls a scrolled page back up before it turns the assistant on, and the journal
// shows eight lines before it scrolls.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { mounted, openApp, useBrowser } from "./harness";

const browser = useBrowser();
const INFO = {
  url: "http://127.0.0.1:47210/mcp",
  port: 47210,
  token: "abcd" + "0".repeat(56) + "wxyz",
  command: ["/opt/tansel/tansel", "--mcp"],
};

async function openSection(stored: Record<string, string> = {}, reducedMotion = false): Promise<Page> {
  const page = await openApp(browser(), {
    backend: { ...new FakeLibrary().handlers(), mcp_start: () => ({ json: INFO }), mcp_stop: () => ({ json: null }) },
    prepare: async (p) => {
      await p.emulateMedia({ reducedMotion: reducedMotion ? "reduce" : "no-preference" });
      await p.addInitScript((entries) => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        // The tabs share one browser context: each test starts from its own storage.
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, stored);
    },
  });
  await mounted(page);
  await page.keyboard.press("Control+Comma");
  await page.locator(".settings-section[data-section=assistant]").click();
  return page;
}

const foldHeight = (page: Page, name: string) =>
  page.locator(`[data-fold=${name}]`).evaluate((fold) => fold.getBoundingClientRect().height);

/** Scrolls the page to its end and clicks the turn-on button; answers the page's scroll top then and the time the switch turned on after the click. */
async function turnOnScrolled(page: Page): Promise<{ scrolled: number; onAfter: number; topWhenOn: number }> {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const body = document.querySelector<HTMLElement>(".settings-page")!;
        body.scrollTop = body.scrollHeight;
        const scrolled = body.scrollTop;
        const button = document.querySelector<HTMLElement>("[data-action=turn-on]")!;
        const toggle = document.querySelector<HTMLElement>("[data-switch=mcp]")!;
        const clicked = performance.now();
        new MutationObserver(() => {
          if (toggle.getAttribute("aria-checked") === "true")
            resolve({ scrolled, onAfter: performance.now() - clicked, topWhenOn: body.scrollTop });
        }).observe(toggle, { attributes: true });
        button.click();
      }),
  );
}

describe("the assistant section", () => {
  it("folds away what does not apply, and the turn-on button scrolls back to the top first", async () => {
    const page = await openSection();
    await page.locator("[data-action=turn-on]").waitFor();
    expect(await foldHeight(page, "settings")).toBe(0);
    expect(await foldHeight(page, "reminder")).toBe(0);
    const { scrolled, onAfter, topWhenOn } = await turnOnScrolled(page);
    expect(scrolled).toBeGreaterThan(40);
    expect(onAfter).toBeGreaterThanOrEqual(370);
    // The smooth scroll is on its way up when the switch turns on (on a loaded machine it may not
    // have arrived yet), and it arrives at the top.
    expect(topWhenOn).toBeLessThan(scrolled);
    await page.waitForFunction(() => document.querySelector(".settings-page")!.scrollTop === 0);
    await page.locator("[data-address]", { hasText: "http://127.0.0.1:47210/mcp · token abcd…wxyz" }).waitFor();
    await page.waitForFunction(
      () => document.querySelector("[data-fold=explanation]")!.getBoundingClientRect().height === 0,
    );
    expect(await foldHeight(page, "settings")).toBeGreaterThan(0);
    // The folded explanation takes no clicks: its voice cards are inert.
    expect(await page.locator(".voice-card[data-voice=local]").isVisible()).toBe(false);
    await page.close();
  });

  it("turns on at once with reduced motion, even when scrolled down", async () => {
    const page = await openSection({}, true);
    await page.locator("[data-action=turn-on]").waitFor();
    const { scrolled, onAfter } = await turnOnScrolled(page);
    expect(scrolled).toBeGreaterThan(40);
    expect(onAfter).toBeLessThan(370);
    await page.close();
  });

  it("shows eight journal lines, then scrolls", async () => {
    const at = new Date().toISOString();
    const log = Array.from({ length: 12 }, (_, index) => ({
      at,
      client: "c",
      tool: "list_books",
      text: `read ${index}`,
    }));
    const page = await openSection({
      "tansel.mcp.settings": JSON.stringify({ enabled: true }),
      "tansel.mcp.log": JSON.stringify(log),
    });
    const list = page.locator("[data-log]");
    await list.locator("li", { hasText: "read 11" }).waitFor();
    const box = await list.evaluate((element) => {
      const first = element.querySelector("li")!.getBoundingClientRect();
      return { client: element.clientHeight, scroll: element.scrollHeight, line: first.height };
    });
    expect(box.line).toBeCloseTo(11.5 * 1.7, 0);
    expect(box.client).toBeCloseTo(8 * box.line + 20, 0);
    expect(box.scroll).toBeGreaterThan(box.client);
    expect(await list.locator("li").first().textContent()).toMatch(/^today \d\d:\d\d\s[AP]M · read 11$/);
    await page.close();
  });
});
