// The export view's session on a real book editor, with a back end that answers when told to.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendError } from "../../../src/backend/shell";
import type { Manifest } from "../../../src/backend/backend";
import { bookWords, readMeta } from "../../../src/book";
import type { ExportModel } from "../../../src/export/model";
import { I18n } from "../../../src/i18n/i18n.svelte";
import { setActiveI18n } from "../../../src/i18n/active";
import { ExportSession, type AuthorSetting, type ExportBackend } from "../../../src/views/export/ExportSession.svelte";
import { shownMarkdown } from "../../../src/views/export/formats";
import { fixtureBook, type FixtureBook } from "../../export/books";

const i18n = new I18n(null);
setActiveI18n(i18n);

interface Pending<T> {
  resolve(value: T): void;
  reject(error: unknown): void;
}

/** Every call is kept with its arguments; an answer waits until the test gives it. */
class ControlledBackend implements ExportBackend {
  readonly previews: { model: ExportModel; answer: Pending<{ id: number; pages: number }> }[] = [];
  readonly pages: { id: number; index: number; answer: Pending<string> }[] = [];
  readonly files: { model: ExportModel; format: string; markdown?: string }[] = [];
  readonly copies: { manifest: Manifest; snapshot: Uint8Array }[] = [];
  failFiles: Error | null = null;

  exportPreview = (model: ExportModel) =>
    new Promise<{ id: number; pages: number }>((resolve, reject) =>
      this.previews.push({ model, answer: { resolve, reject } }),
    );
  exportPageSvg = (id: number, index: number) =>
    new Promise<string>((resolve, reject) => this.pages.push({ id, index, answer: { resolve, reject } }));
  exportFile = async (model: ExportModel, format: string, markdown?: string) => {
    this.files.push({ model, format, ...(markdown === undefined ? {} : { markdown }) });
    if (this.failFiles) throw this.failFiles;
    return { path: `/home/lou/Tansel/Exports/${model.title}.${format}` };
  };
  exportNet = async (manifest: Manifest, snapshot: Uint8Array) => {
    this.copies.push({ manifest, snapshot });
    return { path: `C:\\Users\\lou\\Tansel\\Exports\\${manifest.title}.tansel` };
  };
  asked = (id: number) => this.pages.filter((page) => page.id === id).map((page) => page.index);
}

class MemoryAuthor implements AuthorSetting {
  author = "";
  authorCuts: Record<string, number> = {};
  setAuthor(name: string) {
    this.author = name;
  }
  setAuthorCut(name: string, cut: number) {
    this.authorCuts = { ...this.authorCuts, [name]: cut };
  }
}

const novel = [
  {
    place: "part",
    title: "Shore",
    body: [
      { place: "chapter", title: "Tide", body: ["Waves came in slowly."] },
      { place: "chapter", title: "Sand", body: ["Dry."] },
    ],
  },
  { place: "chapter", title: "Inland", body: ["Far away from the sea."] },
];

let book: FixtureBook;
let backend: ControlledBackend;
let author: MemoryAuthor;
const sessions: ExportSession[] = [];

function open(): ExportSession {
  const session = new ExportSession({
    book: {
      title: book.title,
      engine: book.engine,
      regionTypes: book.regionTypes,
      typography: null,
      manifest: () => ({
        format: 1,
        id: "book-1",
        title: book.title,
        words: bookWords(book.engine),
        caret: { block: "x", offset: 0 },
        sessions: 3,
      }),
      words: () => bookWords(book.engine),
    },
    backend,
    author,
    language: () => i18n.locale,
  });
  sessions.push(session);
  session.start();
  return session;
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const answerPreview = async (at: number, id: number, pages: number) => {
  backend.previews[at]!.answer.resolve({ id, pages });
  await settle();
};

beforeEach(async () => {
  vi.useFakeTimers();
  book = await fixtureBook("Salt", novel);
  backend = new ControlledBackend();
  author = new MemoryAuthor();
});
afterEach(() => {
  for (const session of sessions.splice(0)) session.stop();
  book.engine.destroy();
  vi.useRealTimers();
  i18n.setLocale("en");
});

describe("opening and changing", () => {
  it("opens a book without stored choices on PDF, Manuscript, a title page and every place, and asks one preview at once", () => {
    const session = open();
    expect([session.format, session.style, session.titlePage, session.checked]).toEqual([
      "pdf",
      "manuscript",
      true,
      null,
    ]);
    expect(session.places.every((row) => session.stateOf(row) === "on")).toBe(true);
    expect(backend.previews).toHaveLength(1);
    expect(backend.previews[0]!.model.settings).toMatchObject({ style: "manuscript", titlePage: true });
    expect(session.compiling).toBe(true);
  });

  it("asks one preview 300 ms after the last of three quick changes", async () => {
    const session = open();
    await answerPreview(0, 1, 2);
    session.change({ titlePage: false });
    await vi.advanceTimersByTimeAsync(200);
    session.change({ chosenStyle: "book" });
    await vi.advanceTimersByTimeAsync(200);
    session.change({ author: "Lou Andreas" });
    await vi.advanceTimersByTimeAsync(299);
    expect(backend.previews).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.previews).toHaveLength(2);
    expect(backend.previews[1]!.model).toMatchObject({
      author: "Lou Andreas",
      surname: "Andreas",
      settings: { style: "book", titlePage: false },
    });
    expect(author.author).toBe("Lou Andreas");
  });

  it("keeps the choices in the book, outside undo, for the next opening", async () => {
    const first = open();
    first.change({ format: "docx", chosenStyle: "book", titlePage: false });
    first.toggle(first.places[1]!);
    first.stop();
    const stored = readMeta(book.engine.doc, "exportSettings");
    expect(stored).toEqual({
      format: "docx",
      style: "book",
      titlePage: false,
      selection: [first.places[2]!.id, first.places[3]!.id],
    });

    const again = open();
    expect([again.format, again.chosenStyle, again.titlePage, again.checked]).toEqual([
      "docx",
      "book",
      false,
      stored && (stored as { selection: string[] }).selection,
    ]);
    expect(again.stateOf(again.places[0]!)).toBe("mixed");
    while (book.engine.history.undo()) {
      // undo everything there is: the choices are no step of it
    }
    expect(readMeta(book.engine.doc, "exportSettings")).toEqual(stored);
  });

  it("forces the book style for EPUB and keeps the manuscript choice for the other formats", async () => {
    const session = open();
    session.change({ format: "epub" });
    expect([session.style, session.chosenStyle]).toEqual(["book", "manuscript"]);
    await vi.advanceTimersByTimeAsync(300);
    expect(backend.previews).toHaveLength(1); // EPUB is drawn from the model alone
    expect(session.model?.settings.style).toBe("book");
    expect(readMeta(book.engine.doc, "exportSettings")).toMatchObject({ format: "epub", style: "manuscript" });
    session.change({ format: "pdf" });
    expect(session.style).toBe("manuscript");
  });

  it("asks no preview and cannot export when nothing is checked, but still makes the clean copy", async () => {
    const session = open();
    await answerPreview(0, 1, 2);
    for (const row of session.places.filter((one) => one.kind === "part" || one.indent === 0)) session.toggle(row);
    expect(session.checked).toEqual([]);
    expect(session.nothing).toBe(true);
    await vi.advanceTimersByTimeAsync(300);
    expect(backend.previews).toHaveLength(1);
    await session.exportNow();
    expect(backend.files).toHaveLength(0);

    session.change({ format: "net" });
    expect(session.nothing).toBe(false);
    await session.exportNow();
    expect(backend.copies).toHaveLength(1);
    expect(session.done).toBe("Salt (clean).tansel");

    session.change({ format: "pdf" });
    session.toggle(session.places[0]!);
    await vi.advanceTimersByTimeAsync(300);
    expect(backend.previews).toHaveLength(2);
  });
});

describe("the preview", () => {
  it("keeps one layout in flight and then sends only the latest model", async () => {
    const session = open();
    session.change({ titlePage: false });
    await vi.advanceTimersByTimeAsync(300);
    session.change({ author: "Ann" });
    await vi.advanceTimersByTimeAsync(300);
    session.change({ author: "Ann Lee" });
    await vi.advanceTimersByTimeAsync(300);
    expect(backend.previews).toHaveLength(1);

    await answerPreview(0, 1, 3); // of an older refresh: dropped
    expect(session.shown).toBeNull();
    expect(backend.previews).toHaveLength(2);
    expect(backend.previews[1]!.model).toMatchObject({ author: "Ann Lee", settings: { titlePage: false } });
    expect(session.compiling).toBe(true);

    await answerPreview(1, 2, 4);
    const ratio = backend.previews[1]!.model.settings.pageSize === "letter" ? 11 / 8.5 : 297 / 210;
    expect(session.shown).toEqual({ id: 2, count: 4, style: "manuscript", ratio });
    expect(session.compiling).toBe(false);
    expect(session.summary().pages).toBe(4);
  });

  it("drops the answer that comes after the view closed", async () => {
    const session = open();
    session.stop();
    await answerPreview(0, 1, 2);
    expect(session.shown).toBeNull();
  });

  it("shows a failed layout in the help line and keeps the pages shown before", async () => {
    const session = open();
    await answerPreview(0, 1, 2);
    session.change({ titlePage: false });
    await vi.advanceTimersByTimeAsync(300);
    backend.previews[1]!.answer.reject(new BackendError("export: the layout failed", 500, "export"));
    await settle();
    expect(session.error).toBe("The export did not succeed.");
    expect(session.shown?.id).toBe(1);
    expect(session.compiling).toBe(false);
  });

  it("asks only for the pages near the visible area, and again for a page that failed", async () => {
    const session = open();
    await answerPreview(0, 1, 12);
    for (const index of [0, 1, 2]) session.see(index, true);
    expect(backend.asked(1)).toEqual([0, 1, 2]);
    backend.pages[0]!.answer.resolve("<svg>p1</svg>");
    backend.pages[1]!.answer.reject(new Error("bad request: preview 1 is out of date"));
    await settle();
    expect(session.svg(0)).toBe("<svg>p1</svg>");
    expect(session.svg(1)).toBeUndefined();

    session.see(0, false); // the visible set changed: the failed page is asked again
    expect(backend.asked(1)).toEqual([0, 1, 2, 1]);
    session.see(7, true);
    session.see(40, true); // past the last page
    expect(backend.asked(1)).toEqual([0, 1, 2, 1, 7]);
  });

  it("keeps each tile's image of the previous preview until the new one has come", async () => {
    const session = open();
    await answerPreview(0, 1, 3);
    session.see(0, true);
    session.see(1, true);
    backend.pages[0]!.answer.resolve("<svg>old 1</svg>");
    backend.pages[1]!.answer.resolve("<svg>old 2</svg>");
    await settle();

    session.change({ titlePage: false });
    await vi.advanceTimersByTimeAsync(300);
    await answerPreview(1, 2, 3);
    expect(backend.asked(2)).toEqual([0, 1]);
    expect([session.svg(0), session.svg(1)]).toEqual(["<svg>old 1</svg>", "<svg>old 2</svg>"]);
    backend.pages[2]!.answer.resolve("<svg>new 1</svg>");
    await settle();
    expect([session.svg(0), session.svg(1)]).toEqual(["<svg>new 1</svg>", "<svg>old 2</svg>"]);

    // Two previews on, the first one's images are gone.
    session.change({ titlePage: true });
    await vi.advanceTimersByTimeAsync(300);
    await answerPreview(2, 3, 3);
    expect([...session.svgs.keys()].some((key) => key.startsWith("1:"))).toBe(false);
  });

  it("estimates the pages from the words until a layout is shown", () => {
    const session = open();
    const words = session.model!.words;
    expect(session.summary()).toEqual({ words, pages: Math.ceil(words / 250) + 1 });
    session.change({ format: "epub", titlePage: false });
    expect(session.summary().pages).toBe(Math.ceil(words / 290));
  });
});

describe("exporting", () => {
  it.each([
    ["pdf", undefined],
    ["docx", undefined],
    ["epub", undefined],
    ["md", "# Salt"],
  ] as const)("writes %s and shows only the file name", async (format, markdownStart) => {
    const session = open();
    session.change({ format });
    await session.exportNow();
    const sent = backend.files.at(-1)!;
    expect(sent.format).toBe(format);
    if (markdownStart) expect(sent.markdown?.startsWith(markdownStart)).toBe(true);
    else expect(sent.markdown).toBeUndefined();
    expect(session.done).toBe(`Salt.${format}`);
    expect(session.exporting).toBe(false);
    session.change({ titlePage: false });
    expect(session.done).toBe("");
  });

  it.each([
    [
      "a refused write",
      new BackendError("disk: No space left on device", 500, "io"),
      "The file could not be read or written.",
    ],
    ["a failure of the page's own", new Error("the preview has no document"), "Something went wrong: try again."],
  ])("shows the writer's text of %s when the export fails, not the technical one", async (_, failure, shown) => {
    const session = open();
    backend.failFiles = failure;
    await session.exportNow();
    expect([session.error, session.done, session.exporting]).toEqual([shown, "", false]);
  });

  it("names the clean copy with the French suffix in French", async () => {
    i18n.setLocale("fr");
    const session = open();
    session.change({ format: "net" });
    expect(session.netFileName()).toBe("Salt (net).tansel");
    await session.exportNow();
    expect(backend.copies[0]!.manifest.title).toBe("Salt (net)");
  });
});

describe("the Markdown preview", () => {
  it.each([
    [11_999, 11_999],
    [12_000, 12_000],
    [12_001, 12_001],
  ])("of %i characters shows at most 12,000 and then an ellipsis", (length) => {
    const text = "é".repeat(length);
    const shown = shownMarkdown(text);
    expect(shown).toBe(length > 12_000 ? "é".repeat(12_000) + "…" : text);
  });
});
