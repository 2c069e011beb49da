// The settings sheet and the update corner in a real browser, against an in-memory library.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import type { CommandHandler } from "./harness";
import { useBrowser } from "./harness";
import { openNewBook, startApp } from "./screen";

const browser = useBrowser();

const OFFER = { version: "0.3.4", currentVersion: "0.3.3", body: "- quicker\n- calmer", date: "" };

function start(
  backend: Record<string, CommandHandler> = {},
  inShell = false,
  library = new FakeLibrary(),
): Promise<Page> {
  return startApp(browser(), library, { inShell, backend });
}

const activeText = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return active?.closest(".settings-sheet")
      ? (active.dataset.section ?? active.textContent?.trim() ?? "")
      : (active?.className ?? "");
  });

describe("the settings sheet", () => {
  it("opens with Ctrl+, over the editor, and Escape gives the caret back where it was", async () => {
    const page = await start();
    await openNewBook(page, "Les Dunes");
    await page.keyboard.type("Le vent");
    const caret = () =>
      page.evaluate(() => [document.activeElement?.closest(".wyst-editor") !== null, getSelection()?.focusOffset]);
    const before = await caret();
    await page.keyboard.press("Control+Shift+Comma");
    expect(await page.locator(".settings-sheet").count()).toBe(0);
    await page.keyboard.press("Control+Comma");
    await page.locator(".settings-sheet").waitFor();
    await page.waitForFunction(() => (document.activeElement as HTMLElement | null)?.dataset.section === "general");
    expect((await page.locator(".settings-section").allTextContents()).map((text) => text.trim())).toEqual([
      "General",
      "Updates",
      "Privacy",
      "Goals",
      "AI assistant",
      "About",
    ]);
    await page.keyboard.press("Control+Comma");
    expect(await page.locator(".settings-sheet").count()).toBe(1);
    await page.keyboard.press("Escape");
    expect(await page.locator(".settings-sheet").count()).toBe(0);
    expect(await caret()).toEqual(before);
    await page.keyboard.type("!");
    expect(await page.locator(".manuscript .wyst-editor").textContent()).toContain("Le vent!");
    await page.close();
  });

  it("keeps Tab and Shift+Tab inside the sheet, and keys away from the screens", async () => {
    const library = new FakeLibrary();
    library.add({ id: "b1", title: "Le Horla", words: 1200, lastSentence: "It rained." });
    const page = await start({}, false, library);
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.keyboard.press("Control+Comma");
    await page.waitForFunction(() => (document.activeElement as HTMLElement | null)?.dataset.section === "general");
    await page.keyboard.press("Shift+Tab");
    const last = await activeText(page);
    expect(last).not.toBe("general");
    await page.keyboard.press("Tab");
    expect(await activeText(page)).toBe("general");
    // "n" would choose the new-book zone of the library; inside the sheet it does nothing there.
    await page.keyboard.press("n");
    expect(await page.locator(".title-field").count()).toBe(0);
    await page.locator(".settings-section[data-section=about]").click();
    await page.locator(".settings-link").focus();
    await page.keyboard.press("Tab");
    expect(await activeText(page)).toBe("general");
    await page.close();
  });

  it("switches every text at once with the language buttons, and shows the folder", async () => {
    const page = await start();
    await page.keyboard.press("Control+Comma");
    await page.locator(".segmented button", { hasText: "Français" }).click();
    await page.locator(".settings-section[data-section=general]", { hasText: "Général" }).waitFor();
    expect(await page.locator(".settings-heading").textContent()).toBe("Général");
    expect(await page.evaluate(() => localStorage.getItem("tansel.settings.language"))).toBe("fr");
    await page.locator(".segmented button", { hasText: "English" }).click();
    await page.locator(".settings-heading", { hasText: "General" }).waitFor();
    await page.close();
  });

  it("shows the library folder by its last two parts, and Show asks the back end to show it", async () => {
    let revealed = 0;
    const page = await start({
      library_folder: () => ({ json: "/home/ann/Documents/Tansel" }),
      library_reveal: () => ((revealed += 1), { json: null }),
    });
    await page.keyboard.press("Control+Comma");
    const path = page.locator(".folder-path");
    expect(await path.textContent()).toBe("Documents/Tansel");
    expect(await path.getAttribute("title")).toBe("/home/ann/Documents/Tansel");
    await page.locator("[data-show-folder]").click();
    await expect.poll(() => revealed).toBe(1);
    await page.close();
  });

  it("opened at the island's counter, lights that row for 1600 ms; its cards follow the arrow keys", async () => {
    const page = await start();
    await page.waitForFunction(() => !!window.__tanselTest);
    // The lit span, as the page itself sees the class come and go.
    const litFor = page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          let since = 0;
          new MutationObserver(() => {
            const row = document.querySelector(".island-counter");
            if (row?.classList.contains("lit") && since === 0) since = performance.now();
            else if (row && !row.classList.contains("lit") && since > 0) resolve(performance.now() - since);
          }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ["class"], childList: true });
          window.__tanselTest!.app.settings.showAt("general", "island-counter");
        }),
    );
    expect(await litFor).toBeGreaterThanOrEqual(1590);
    expect(await page.evaluate(() => window.__tanselTest!.app.settings.focusAnchor)).toBeNull();
    await page.locator(".counter-cards [data-choice=book]").focus();
    await page.keyboard.press("ArrowDown");
    expect(await page.evaluate(() => localStorage.getItem("tansel.settings.islandCount"))).toBe("written");
    expect(await page.locator(".counter-cards [aria-checked=true]").getAttribute("data-choice")).toBe("written");
    expect(await page.locator(".counter-cards [tabindex='0']").getAttribute("data-choice")).toBe("written");
    await page.close();
  });

  it.each([
    ["nothing new", { json: null }, "Tansel is up to date"],
    ["a broken server", { status: 500, text: "update: answered 500" }, "Could not check, try again later"],
  ])("Check now shows Checking… for at least 600 ms, then says so for %s", async (_, answer, said) => {
    const page = await start({ updater_check: () => answer }, true);
    await page.keyboard.press("Control+Comma");
    await page.locator(".settings-section[data-section=updates]").click();
    const button = page.locator("[data-check-now]");
    await button.waitFor();
    await page.waitForFunction(() => document.querySelector("[data-check-now]")?.textContent === "Check now");
    // The button's texts are noted in the page as they change: a test slowed down by a busy machine
    // would read them later than they were shown.
    await page.evaluate(() => {
      const shown = document.querySelector("[data-check-now]")!;
      const texts: { text: string; at: number }[] = [];
      shown.addEventListener("click", () => texts.push({ text: "(click)", at: performance.now() }), { capture: true });
      new MutationObserver(() => texts.push({ text: shown.textContent ?? "", at: performance.now() })).observe(shown, {
        childList: true,
        characterData: true,
        subtree: true,
      });
      Object.assign(window, { checkNowTexts: texts });
    });
    await button.click();
    await page.waitForFunction((text) => document.querySelector("[data-check-now]")?.textContent === text, said);
    const texts = await page.evaluate(
      () => (window as unknown as { checkNowTexts: { text: string; at: number }[] }).checkNowTexts,
    );
    const shown = texts.filter(({ text }, i) => text !== "" && text !== texts[i - 1]?.text);
    expect(shown.map(({ text }) => text)).toEqual(["(click)", "Checking…", said]);
    expect(shown[2]!.at - shown[0]!.at).toBeGreaterThanOrEqual(600);
    await page.close();
  });
});

describe("the goals page", () => {
  it("folds the looks away and drops the preview's rings when goals go off; the pill follows the look", async () => {
    const page = await start();
    await page.keyboard.press("Control+Comma");
    await page.locator(".settings-section[data-section=goals]").click();
    expect(await page.locator(".preview-ring .progress-ring").count()).toBe(6);
    const rows = page.locator(".preview-row");
    await rows.nth(1).hover();
    await page.locator(".preview-pill", { hasText: "3,000 / 3,000 · 100%" }).waitFor();

    await page.locator(".goal-looks [data-choice=line]").click();
    expect(await page.locator(".preview-line").count()).toBe(6);
    await page.keyboard.press("ArrowRight");
    expect(await page.evaluate(() => localStorage.getItem("tansel.settings.goalLook"))).toBe("numbers");
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.choice)).toBe("numbers");
    await rows.nth(7).hover();
    await page.waitForTimeout(300);
    expect(await page.locator(".preview-pill").count()).toBe(0);
    await rows.nth(3).locator(".preview-words").hover();
    await page.locator(".preview-pill", { hasText: "Set a goal" }).waitFor();

    await page.locator(".switch[aria-label='Show goals']").click();
    expect(await page.locator(".goals-fold.open").count()).toBe(0);
    expect(await page.locator(".goals-fold[inert]").count()).toBe(1);
    expect(await page.locator(".preview-ring, .preview-line, .preview-goal, .preview-pill").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("tansel.settings.feature.goals"))).toBe("0");
    await page.close();
  });
});

describe("the update corner", () => {
  it("shows a ready update, whose card installs it and restarts", async () => {
    const asked: string[] = [];
    const noted = (name: string, answer: unknown) => () => (asked.push(name), { json: answer });
    const page = await start(
      {
        updater_check: noted("check", OFFER),
        updater_download: noted("download", null),
        updater_install: noted("install", null),
        process_restart: noted("restart", null),
      },
      true,
    );
    const corner = page.locator("[data-update-corner]");
    await corner.waitFor();
    expect(await corner.getAttribute("aria-label")).toBe("An update to Tansel is ready");
    await corner.click();
    const card = page.locator("[data-update-card].visible");
    await card.waitFor();
    expect(await card.locator(".update-news li").allTextContents()).toEqual(["quicker", "calmer"]);
    await page.keyboard.press("Escape");
    await page.locator("[data-update-card]:not(.visible)").waitFor({ state: "attached" });
    await corner.click();
    await page.locator("[data-update-install]").click();
    await expect.poll(() => asked).toEqual(["check", "download", "install", "restart"]);
    await page.close();
  });
});
