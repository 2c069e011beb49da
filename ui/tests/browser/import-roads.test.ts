// The roads by which a manuscript reaches the importer from the library: a paste, a file dropped
// on the page, the file picker; and where a paste is left to the page.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FakeLibrary } from "./fakeLibrary";
import { openedChooser } from "./fileChooser";
import { useBrowser, type CommandCall } from "./harness";
import { startApp } from "./screen";

const browser = useBrowser();

type ImportsState = { phase: string; fileName: string; formatKey: string; error: string; paragraphs: unknown[] };

const imports = (page: Page): Promise<ImportsState> =>
  page.evaluate(() => {
    type Store = {
      phase: string;
      fileName: string;
      formatKey: string;
      error: string;
      read: { paragraphs: unknown[] } | null;
    };
    const store = (window as unknown as { __tanselTest: { app: { imports: Store } } }).__tanselTest.app.imports;
    return {
      phase: store.phase,
      fileName: store.fileName,
      formatKey: store.formatKey,
      error: store.error,
      paragraphs: store.read?.paragraphs ?? [],
    };
  });

const settled = (page: Page) =>
  page.waitForFunction(() => {
    const phase = (window as unknown as { __tanselTest: { app: { imports: { phase: string } } } }).__tanselTest.app
      .imports.phase;
    return phase === "ready" || phase === "refused";
  });

const trashed = {
  id: "t",
  title: "Gone",
  manifest: { format: 1, id: "t", title: "Gone" },
  trashedAt: "2026-01-01T00:00:00Z",
  daysLeft: 20,
};

/** A stand-in library whose back end reads a file's bytes as the back end would a text file. */
async function library(page?: {
  books?: number;
  inShell?: boolean;
}): Promise<{ page: Page; reads: CommandCall[]; paths: string[] }> {
  const books = new FakeLibrary();
  for (let n = 0; n < (page?.books ?? 1); n++) books.add({ id: `b${n}`, title: `Book ${n}` });
  const reads: CommandCall[] = [];
  const paths: string[] = [];
  const readPath = (call: CommandCall) => {
    const { path } = call.json() as { path: string };
    paths.push(path);
    return {
      json: { format: "markdown", name: path.replace(/^.*\//, "").replace(/\.[^.]*$/, ""), text: "# Titre\n\nTexte" },
    };
  };
  const readBytes = (call: CommandCall) => {
    reads.push(call);
    const body = call.body!;
    const nameLength = body.readUInt32LE(0);
    const name = body.subarray(4, 4 + nameLength).toString("utf8");
    const stem = name.replace(/\.[^.]*$/, "");
    const extension = name.slice(name.lastIndexOf(".") + 1);
    const format = extension === "md" ? "markdown" : extension === "txt" ? "text" : extension;
    const text = body.subarray(4 + nameLength).toString("utf8");
    return {
      json:
        format === "markdown" || format === "text" ? { format, name: stem, text } : { format, name: stem, parts: {} },
    };
  };
  const opened = await startApp(browser(), books, {
    inShell: page?.inShell ?? false,
    backend: {
      import_read: readPath,
      import_read_bytes: readBytes,
      import_take_opened: () => ({ json: [] }),
      trash_list: () => ({ json: [trashed] }),
    },
  });
  return { page: opened, reads, paths };
}

async function paste(page: Page, selector: string, html: string, text: string): Promise<void> {
  await page.evaluate(
    ([selector, html, text]) => {
      const data = new DataTransfer();
      if (html) data.setData("text/html", html);
      if (text) data.setData("text/plain", text);
      const target = document.querySelector(selector)!;
      target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [selector, html, text] as const,
  );
}

async function dropFiles(page: Page, files: { name: string; text: string }[]): Promise<void> {
  await page.evaluate((files) => {
    const data = new DataTransfer();
    for (const file of files) data.items.add(new File([file.text], file.name));
    const stage = document.querySelector(".library-stage")!;
    for (const type of ["dragenter", "dragover", "drop"])
      stage.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
}

describe("the manuscript roads of the library", () => {
  it("a paste on the library reads the clipboard's HTML; one in a field, a blank one or one under the settings does not", async () => {
    const { page } = await library();
    await paste(page, ".library-stage", "   ", " \n ");
    await page.keyboard.press("n");
    await paste(page, ".title-field", "<h1>Not this</h1>", "Not this");
    await page.locator(".settings-button").click();
    await paste(page, "body", "<p>Nor this</p>", "Nor this");
    await page.keyboard.press("Escape");
    expect((await imports(page)).phase).toBe("idle");

    await paste(page, ".library-stage", "<h1>Chapitre un</h1><p>Il <i>pleuvait</i>.</p>", "Chapitre un\nIl pleuvait.");
    expect((await imports(page)).phase).toBe("reading");
    await settled(page);
    expect(await imports(page)).toEqual({
      phase: "ready",
      fileName: "",
      formatKey: "paste",
      error: "",
      paragraphs: [
        { runs: [{ text: "Chapitre un" }], heading: 1 },
        { runs: [{ text: "Il " }, { text: "pleuvait", italic: true }, { text: "." }] },
      ],
    });
    await page.close();
  });

  it("a pasted clipboard is parsed where nothing of it loads or runs", async () => {
    const requests: string[] = [];
    const server = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      const { page } = await library();
      const html =
        `<p>Kept<img src="${origin}/picture.png" onerror="window.pastedRan = 'img'"></p>` +
        `<script>window.pastedRan = 'script'</script><iframe src="${origin}/frame"></iframe>` +
        `<link rel="stylesheet" href="${origin}/sheet.css"><p style="background: url(${origin}/ground.png)">Too</p>`;
      await paste(page, ".library-stage", html, "Kept\nToo");
      await settled(page);
      expect((await imports(page)).paragraphs).toEqual([{ runs: [{ text: "Kept" }] }, { runs: [{ text: "Too" }] }]);
      // Long enough for a live document's loads and handlers to have happened.
      await page.waitForTimeout(500);
      expect(await page.evaluate(() => (window as { pastedRan?: string }).pastedRan ?? null)).toBe(null);
      expect(requests).toEqual([]);
      await page.close();
    } finally {
      server.close();
    }
  });

  it("a drop of files reads the first only, from the trash view too; a reader's error and a format without a reader are refused", async () => {
    const { page, reads } = await library();
    await page.locator(".trash-link").click();
    await dropFiles(page, [
      { name: "Roman.md", text: "# Un\n\nTexte" },
      { name: "Other.md", text: "no" },
      { name: "Third.txt", text: "no" },
    ]);
    await settled(page);
    expect(reads).toHaveLength(1);
    expect(await imports(page)).toMatchObject({ phase: "ready", fileName: "Roman.md", formatKey: "markdown" });
    expect(await page.locator(".library").getAttribute("data-view")).toBe("books");

    await dropFiles(page, [{ name: "novel.docx", text: "PK" }]);
    await page.waitForFunction(
      () =>
        (window as unknown as { __tanselTest: { app: { imports: { error: string } } } }).__tanselTest.app.imports
          .error !== "",
    );
    // The stand-in answers a package without parts: the reader's error is shown as unsupported.
    expect(await imports(page)).toMatchObject({ phase: "refused", error: "unsupported", formatKey: "unsupported" });

    // An answer in a format that no reader reads yet: the card says so.
    await dropFiles(page, [{ name: "novel.epub", text: "PK" }]);
    await page.waitForFunction(
      () =>
        (window as unknown as { __tanselTest: { app: { imports: { error: string } } } }).__tanselTest.app.imports
          .error === "notYet",
    );
    expect(await page.locator(".import-line.refused").textContent()).toBe(
      "Tansel cannot read this format yet. Save the manuscript as .docx, then drop it here.",
    );
    await page.keyboard.press("Escape");
    expect((await imports(page)).phase).toBe("idle");
    await page.close();
  });

  it("the window shell's drags show the veil, and its drop reads the first path; a drop without a path does nothing", async () => {
    const { page, paths } = await library({ inShell: true });
    const shellDrag = (payload: unknown) =>
      page.evaluate(
        (payload) =>
          (window as { __tanselEvent?: (name: string, payload: unknown) => boolean }).__tanselEvent?.(
            "window://drag",
            payload,
          ),
        payload,
      );
    const veil = page.locator(".drop-veil");
    await shellDrag({ kind: "enter" });
    await shellDrag({ kind: "over" });
    expect(await veil.textContent()).toContain("Drop your manuscript");
    await shellDrag({ kind: "leave" });
    await expect.poll(() => veil.count()).toBe(0);
    await shellDrag({ kind: "over" });
    await shellDrag({ kind: "drop", paths: [] });
    await shellDrag({ kind: "drop", paths: [7, ""] });
    await shellDrag({ kind: "drop" });
    await expect.poll(() => veil.count()).toBe(0);
    expect((await imports(page)).phase).toBe("idle");
    await page.locator(".trash-link").click();
    await shellDrag({ kind: "drop", paths: ["/home/writer/Roman.md", "/home/writer/Other.md"] });
    await settled(page);
    expect(paths).toEqual(["/home/writer/Roman.md"]);
    expect(await imports(page)).toMatchObject({ phase: "ready", fileName: "Roman.md", formatKey: "markdown" });
    expect(await page.locator(".library").getAttribute("data-view")).toBe("books");
    await page.close();
  });

  it("a page drag of files shows the veil until it leaves the window or drops", async () => {
    const { page } = await library();
    const drag = (type: string) =>
      page.evaluate((type) => {
        const data = new DataTransfer();
        data.items.add(new File(["x"], "x.txt"));
        document
          .querySelector(".library-stage")!
          .dispatchEvent(
            new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true, relatedTarget: null }),
          );
      }, type);
    await drag("dragenter");
    await expect.poll(() => page.locator(".drop-veil").count()).toBe(1);
    await drag("dragleave");
    await expect.poll(() => page.locator(".drop-veil").count()).toBe(0);
    await page.close();
  });

  it("the picker (key I) reads the chosen file, and the same file again starts a new reading", async () => {
    const { page, reads } = await library();
    const picker = page.locator('.library-stage input[type="file"]');
    for (const round of [1, 2]) {
      await openedChooser(page, () => page.keyboard.press("i"));
      await picker.setInputFiles({
        name: "notes.txt",
        mimeType: "text/plain",
        buffer: Buffer.from(`Round ${round}\nSecond line`),
      });
      await expect.poll(() => reads.length).toBe(round);
      await settled(page);
      expect(await imports(page)).toMatchObject({
        fileName: "notes.txt",
        formatKey: "text",
        paragraphs: [{ runs: [{ text: `Round ${round}` }] }, { runs: [{ text: "Second line" }] }],
      });
    }
    expect(await picker.getAttribute("accept")).toBe(".docx,.odt,.md,.markdown,.txt");
    await page.close();
  });
});
