// The library's new-book zone: the create button and the import door sharing one width, the
// title field's Enter, and the pile picture with its figures beside the list.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { openedChooser } from "./fileChooser";
import { useBrowser } from "./harness";
import { startApp } from "./screen";

const browser = useBrowser();

const widths = (page: Page) =>
  page.evaluate(() => {
    const width = (selector: string) => Math.round(document.querySelector(selector)!.getBoundingClientRect().width);
    return { create: width(".create"), door: width(".import-door"), pair: width(".new-book-pair") };
  });

const focusedClass = (page: Page) => page.evaluate(() => document.activeElement?.className ?? "");

// The swapped door's tray keeps its size and its key cap is not cut by the door's edge.
const doorOverflow = (page: Page) =>
  page.evaluate(() => {
    const door = document.querySelector(".import-door")!.getBoundingClientRect();
    const icon = document.querySelector(".import-door svg")!.getBoundingClientRect();
    const key = document.querySelector(".import-door kbd")!.getBoundingClientRect();
    return { icon: Math.round(icon.width), cut: Math.max(0, Math.ceil(key.right - door.right)) };
  });

describe("the new-book zone", () => {
  it("Enter with a blank title only focuses the field; a title creates the book, chosen but not opened, its pile kept", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "Old Book", words: 40_000 });
    const creates: unknown[] = [];
    const handlers = library.handlers();
    const page = await startApp(browser(), library, {
      backend: {
        book_create: (call) => {
          creates.push(call.command);
          return handlers.book_create!(call);
        },
      },
    });
    await page.locator('.row.on[data-row="1"]').waitFor();
    await page.keyboard.press("n");
    await page.locator(".title-field").fill("   ");
    await page.locator(".brand").click();
    await page.locator(".library-stage").focus();
    await page.keyboard.press("Enter");
    expect(await focusedClass(page)).toContain("title-field");
    expect(creates).toHaveLength(0);

    await page.keyboard.type("Night Train");
    await page.keyboard.press("Enter");
    await page.locator(".row.on .row-title", { hasText: "Night Train" }).waitFor();
    expect(creates).toHaveLength(1);
    expect(await page.locator(".manuscript").count()).toBe(0);
    expect(await focusedClass(page)).toContain("library-stage");
    expect(await page.locator(".pile-figures").textContent()).toContain("0words");
    await page.close();
  });

  it("the door takes the pair's width on hover and on keyboard focus, and gives it back", async () => {
    const page = await startApp(browser(), new FakeLibrary());
    await page.locator(".title-field").waitFor();
    await page.emulateMedia({ reducedMotion: "reduce" });
    // The face may arrive after the first layout: the pair is measured again then, before a frame.
    await page.evaluate(async () => {
      await document.fonts.ready;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    });
    const normal = await widths(page);
    expect(normal.door).toBe(32);
    expect(normal.create).toBeGreaterThan(60);
    expect(await page.locator(".create").textContent()).toContain("New book");
    expect(await page.locator(".import-door").textContent()).not.toContain("Import a manuscript");

    await page.locator(".import-door").hover();
    await expect.poll(() => widths(page)).toEqual({ create: 32, door: normal.pair - 40, pair: normal.pair });
    expect(await page.locator(".create").textContent()).not.toContain("New book");
    expect(await page.locator(".import-door").textContent()).toContain("Import a manuscript");
    expect(await doorOverflow(page)).toEqual({ icon: 14, cut: 0 });
    await page.mouse.move(5, 700);
    await expect.poll(() => widths(page)).toEqual(normal);

    // The title field has the focus in the zone; the next Tab stop after the create button is the door.
    await page.locator(".create").focus();
    await page.keyboard.press("Tab");
    expect(await focusedClass(page)).toContain("import-door");
    await expect.poll(() => widths(page)).toEqual({ create: 32, door: normal.pair - 40, pair: normal.pair });
    await page.keyboard.press("Shift+Tab");
    await expect.poll(() => widths(page)).toEqual(normal);
    await page.close();
  });

  it("the door and I open the file picker, whose file goes to the importer", async () => {
    const page = await startApp(browser(), new FakeLibrary(), {
      backend: {
        import_read_bytes: () => ({ json: { format: "text", name: "Roman", text: "Il pleuvait." } }),
        import_take_opened: () => ({ json: [] }),
      },
    });
    await page.locator(".title-field").waitFor();
    await openedChooser(page, () => page.locator(".import-door").click());
    await page
      .locator('.library-stage input[type="file"]')
      .setInputFiles({ name: "Roman.txt", mimeType: "text/plain", buffer: Buffer.from("Il pleuvait.") });
    await page.waitForFunction(
      () =>
        (window as unknown as { __tanselTest: { app: { imports: { fileName: string } } } }).__tanselTest.app.imports
          .fileName === "Roman.txt",
    );
    await page.locator(".library-stage").focus();
    expect(await openedChooser(page, () => page.keyboard.press("i"))).toEqual({ multiple: false });
    await page.close();
  });

  it("a real paste into the title field is text there, not an import", async () => {
    const context = browser();
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = await startApp(context, new FakeLibrary());
    await page.locator(".title-field").waitFor();
    await page.evaluate(() => navigator.clipboard.writeText("Pasted Title"));
    await page.locator(".title-field").focus();
    await page.keyboard.press("Control+V");
    await expect.poll(() => page.locator(".title-field").inputValue()).toBe("Pasted Title");
    expect(
      await page.evaluate(
        () =>
          (window as unknown as { __tanselTest: { app: { imports: { phase: string } } } }).__tanselTest.app.imports
            .phase,
      ),
    ).toBe("idle");
    await page.close();
  });

  it("an import started from outside the view brings back the books with the zone, and the stage takes the focus", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "First" });
    const page = await startApp(browser(), library, {
      backend: {
        trash_list: () => ({
          json: [
            {
              id: "t",
              title: "Gone",
              manifest: { format: 1, id: "t", title: "Gone" },
              trashedAt: "2026-01-01T00:00:00Z",
              daysLeft: 20,
            },
          ],
        }),
      },
    });
    await page.locator(".trash-link").click();
    await page.locator('.library[data-view="trash"]').waitFor();
    await page.evaluate(() => {
      const app = (
        window as unknown as { __tanselTest: { app: { imports: { fromPaste(clipboard: object): Promise<void> } } } }
      ).__tanselTest.app;
      void app.imports.fromPaste({ html: "", text: "Chapitre un\n\nIl pleuvait." });
    });
    await page.locator('.library[data-view="books"] .title-field').waitFor();
    await expect.poll(() => focusedClass(page)).toContain("library-stage");
    await page.close();
  });
});

describe("the pile picture beside the list", () => {
  it("is a labelled picture whose figures follow the chosen row, waiting for a too-new book", async () => {
    const library = new FakeLibrary();
    library.add({ id: "a", title: "First", words: 12_400, updatedAt: "2024-03-04T10:00:00Z" });
    library.add({ id: "b", title: "Newer", words: 300, updatedAt: "2024-03-01T10:00:00Z", tooNew: true });
    library.books.get("b")!.manifest.writtenBy = { tansel: "9.0.0" };
    const page = await startApp(browser(), library);
    await page.locator('.row.on[data-row="1"]').waitFor();
    const picture = page.getByRole("img", { name: "The chosen book's pile of sheets, thicker as it has more words" });
    await picture.waitFor();
    const figures = () => page.locator(".pile-figure").allInnerTexts();
    await expect.poll(figures).toEqual(["12,400\nwords", "in March 2024\nstarted"]);
    await page.keyboard.press("ArrowDown");
    await expect.poll(figures).toEqual(["300\nwords", "Tansel 9.0.0\nwritten with", "Tansel 0.1.0\nhere"]);
    expect(await page.locator(".pile-panel").getAttribute("class")).toContain("waiting");
    await page.close();
  });
});
