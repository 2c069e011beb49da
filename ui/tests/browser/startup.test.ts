import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { mounted, openApp, useBrowser, type AppPageOptions } from "./harness";

const browser = useBrowser();

/** The test page's mount, with the library's start made to behave as `how` says. */
const starting = (how: string, options: AppPageOptions = {}) =>
  openApp(browser(), { main: "tests/browser/pages/starts.ts", query: `start=${how}`, ...options });

const box = (page: Page) =>
  page.evaluate(() => {
    const element = document.getElementById("start-failure") as HTMLElement;
    return {
      visible: !element.hidden && getComputedStyle(element).display !== "none",
      detail: document.getElementById("start-failure-detail")?.textContent ?? "",
    };
  });

describe("start-up", () => {
  it("mounts the application when every start succeeds", async () => {
    const empty = () => ({ json: [] });
    const backend = {
      library_folder: () => ({ json: "/books" }),
      library_list: empty,
      trash_list: empty,
      import_pending_list: empty,
      library_take_opened: empty,
    };
    const page = await openApp(browser(), { backend });
    await mounted(page);
    expect(await page.getAttribute("html", "data-started")).toBe("");
    expect(await page.locator("#app main").count()).toBe(1);
    expect((await box(page)).visible).toBe(false);
    await page.close();
  });

  it("shows the failure box with the error's detail when a store's start throws", async () => {
    const page = await starting("library-fails");
    await page.waitForFunction(() => !document.getElementById("start-failure")?.hidden);
    const shown = await box(page);
    const agent = await page.evaluate(() => navigator.userAgent);
    expect(shown.detail).toBe(`library: the folder is gone\n${agent}`);
    expect(await page.locator("#start-failure strong").textContent()).toBe(
      "Tansel n’a pas pu démarrer sur ce système.",
    );
    expect(await page.locator("#start-failure p").first().textContent()).toContain(
      "Tansel could not start on this system.",
    );
    expect(await page.locator("#app").innerHTML()).toBe("");
    expect(await page.getAttribute("html", "data-started")).toBeNull();
    await page.close();
  });

  it("mounts despite a failed assistant start and records the failure", async () => {
    const page = await starting("assistant-fails");
    await mounted(page);
    const recent = await page.evaluate(
      () => (window as unknown as { app: { errors: { recent: string[] } } }).app.errors.recent,
    );
    expect(recent).toEqual(["Error: mcp: port taken"]);
    expect((await box(page)).visible).toBe(false);
    await page.close();
  });

  it("shows the box at 8 s of a slow start and takes it back within 1 s of the mount", async () => {
    // The page's clock stands still but for the runs below, so the guard's 8 s are exact.
    const prepare = async (p: Page) => {
      await p.clock.install({ time: 0 });
      await p.clock.pauseAt(1_000);
    };
    const page = await starting("slow", { prepare });
    await page.clock.runFor(7_900);
    expect(await box(page)).toEqual({ visible: false, detail: "" });
    await page.clock.runFor(200);
    expect((await box(page)).visible).toBe(true);
    await page.clock.runFor(1_000);
    await mounted(page);
    await page.clock.runFor(1_000);
    expect((await box(page)).visible).toBe(false);
    await page.close();
  });

  it.each([
    ["an image", '<img src="/gone/picture.png" />', false],
    ["a stylesheet", '<link rel="stylesheet" href="/gone/look.css" />', false],
    ["a script", '<script src="/gone/code.js"></script>', true],
  ])("%s that fails to load before the mount shows the box: %s", async (_, tag, shows) => {
    const page = await starting("never", {
      html: (html) => html.replace("</body>", `${tag}</body>`),
      prepare: async (p) => {
        await p.route("**/gone/**", (route) => route.fulfill({ status: 404, body: "" }));
      },
    });
    // The page's load event, which openApp awaits, comes after the failed load.
    const shown = await box(page);
    expect(shown.visible).toBe(shows);
    if (shows) expect(shown.detail).toContain("/gone/code.js");
    await page.close();
  });
});
