import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LoroDoc, LoroText } from "loro-crdt";
import { FRAME_PATIENCE_MS } from "../../src/app/openBook/afterPaint";
import { LONGEST_UNSAVED_MS, OpenBook, type SaveStatus } from "../../src/app/openBook/openBook.svelte";
import type { BookServices, WritingSession } from "../../src/app/openBook/services";
import { RootStore } from "../../src/app/root.svelte";
import { BookTooNewError, MigrationError, readMeta, readStoredCaret, schemaOf } from "../../src/book";
import { extension } from "../../src/wyst";
import { setActiveI18n } from "../../src/i18n/active";
import { texts } from "../../src/i18n/texts";
import { FakeBackend, bookWithJournal, entryOf, schemaOneSnapshot, services, textsOf } from "./fakeBackend";

const books: OpenBook[] = [];

beforeEach(() => {
  vi.useFakeTimers({
    now: new Date("2026-03-01T09:00:00Z"),
    toFake: ["setTimeout", "clearTimeout", "Date", "performance", "requestAnimationFrame", "cancelAnimationFrame"],
  });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  for (const book of books.splice(0)) book.release();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function opened(
  journalTexts: readonly string[] = [],
  options: { services?: BookServices; manifest?: Record<string, unknown> } = {},
) {
  const back = new FakeBackend();
  const { snapshot, journal } = await bookWithJournal("b", journalTexts);
  back.add(entryOf("b", "Book", { schema: 3, words: 0, ...options.manifest }), snapshot, journal);
  const app = new RootStore();
  const book = new OpenBook(app, back.books.get("b")!.entry, back.backend, options.services ?? services);
  books.push(book);
  await book.open();
  return { back, book, app };
}

/** Types into the book's one paragraph, as one commit. */
async function type(book: OpenBook, text: string): Promise<void> {
  const engine = book.engine!;
  const node = engine.tree.getNodes().find((each) => each.data.get("type") === "paragraph")!;
  const container = node.data.get("text") as LoroText;
  container.insert(container.length, text);
  await engine.transact(() => undefined);
}

const saves = (back: FakeBackend) => back.count("book_save") + back.count("book_save_with_entries");
const trims = (back: FakeBackend) =>
  back.calls.filter((call) => call.name === "journal_trim").map((call) => call.args[1]);
const savedManifest = (back: FakeBackend) => back.books.get("b")!.entry.manifest;

describe("opening", () => {
  it("replays a journal of 5 updates as unsaved, saves 2000 ms later and trims exactly 5", async () => {
    const { back, book } = await opened(["a", "b", "c", "d", "e"]);
    expect([book.status, book.journaled]).toEqual(["pending", 5]);
    expect(
      book.engine!.tree.getNodes().map((node) => (node.data.get("text") as LoroText | undefined)?.toString()),
    ).toContain("abcde");
    await vi.advanceTimersByTimeAsync(1999);
    expect(saves(back)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await book.drainJournal();
    expect(saves(back)).toBe(1);
    expect(trims(back)).toEqual([5]);
    expect([book.status, book.journaled, back.journals.get("b")]).toEqual(["saved", 0, []]);
    expect(back.recovered("b")).toContain("abcde");
  });

  const damaged: [string, (good: Uint8Array) => Uint8Array][] = [
    ["zeros", () => new Uint8Array(64)],
    ["random bytes", () => Uint8Array.from({ length: 64 }, (_, i) => (i * 151 + 17) % 256)],
    ["an empty entry", () => new Uint8Array(0)],
    ["a cut update", (good) => good.slice(0, good.length - 3)],
  ];
  it.each(damaged)(
    "skips %s among the journal's updates, applies the others and trims every entry after the save",
    async (_, bad) => {
      const back = new FakeBackend();
      const { snapshot, journal } = await bookWithJournal("b", ["a", "b", "c"]);
      back.add(entryOf("b", "Book", { schema: 3, words: 0 }), snapshot, [
        journal[0]!,
        bad(journal[1]!),
        journal[1]!,
        journal[2]!,
      ]);
      const app = new RootStore();
      const book = new OpenBook(app, back.books.get("b")!.entry, back.backend, services);
      books.push(book);
      await book.open();
      expect(textsOf(book.engine!.doc)).toContain("abc");
      expect([book.status, book.journaled]).toEqual(["pending", 4]);
      expect(app.errors.recent.join("\n")).toMatch(
        /^JournalUpdatesSkipped: the crash journal of book b: 1 of 4 updates could not be read and were skipped \(the first, number 2: /m,
      );
      await vi.advanceTimersByTimeAsync(2000);
      await book.drainJournal();
      expect(trims(back)).toEqual([4]);
      expect(back.journals.get("b")).toEqual([]);
      const saved = new LoroDoc();
      saved.import(back.books.get("b")!.snapshot);
      expect(textsOf(saved)).toContain("abc");
    },
  );

  it("opens a book whose every journal entry is damaged with its saved text", async () => {
    const back = new FakeBackend();
    const { snapshot } = await bookWithJournal("b");
    back.add(entryOf("b", "Book", { schema: 3, words: 0 }), snapshot, [new Uint8Array(8), new Uint8Array(0)]);
    const book = new OpenBook(new RootStore(), back.books.get("b")!.entry, back.backend, services);
    books.push(book);
    await book.open();
    expect([book.status, book.journaled]).toEqual(["pending", 2]);
  });

  it("with an empty journal counts nothing and schedules no save", async () => {
    const { back, book } = await opened();
    expect([book.status, book.journaled]).toEqual(["saved", 0]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(saves(back)).toBe(0);
  });

  it("has a copy kept before migrating a schema-1 book, before the editor exists, and saves it once", async () => {
    const back = new FakeBackend();
    back.add(entryOf("old", "Old"), schemaOneSnapshot("Once upon a time"));
    const book = new OpenBook(new RootStore(), back.books.get("old")!.entry, back.backend, services);
    books.push(book);
    const keep = back.backend.keepBeforeFormat;
    let engineAtKeep: unknown = "not called";
    back.backend.keepBeforeFormat = (id, schema) => ((engineAtKeep = book.engine), keep(id, schema));
    await book.open();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(back.calls.find((call) => call.name === "book_keep_before_format")?.args).toEqual(["old", 1]);
    expect(engineAtKeep).toBeNull();
    expect(saves(back)).toBe(1);
    expect(book.status).toBe("saved");
    const doc = new LoroDoc();
    doc.import(back.books.get("old")!.snapshot);
    expect([schemaOf(doc), back.books.get("old")!.entry.manifest.schema, textsOf(doc)]).toEqual([
      3,
      3,
      ["Once upon a time"],
    ]);
  });

  it.each([
    [
      "the copy cannot be kept",
      "book_keep_before_format",
      MigrationError,
      "A copy of the book could not be kept before updating it, so it was not updated: disk: full",
    ],
    ["the snapshot cannot be read", "book_open", Error, "disk: gone"],
    ["the journal cannot be read", "journal_read", Error, "disk: gone"],
  ])("fails when %s, and writes nothing", async (_, command, kind, message) => {
    const back = new FakeBackend();
    back.add(entryOf("old", "Old"), schemaOneSnapshot("Text"));
    back.failing.set(command, message.includes("full") ? "disk: full" : "disk: gone");
    const book = new OpenBook(new RootStore(), back.books.get("old")!.entry, back.backend, services);
    books.push(book);
    const failure = book.open();
    await expect(failure).rejects.toThrow(message);
    await expect(failure).rejects.toBeInstanceOf(kind);
    expect(saves(back)).toBe(0);
  });

  it("refuses a book that needs a newer reader after the two reads only", async () => {
    const back = new FakeBackend();
    back.add(entryOf("new", "New"), schemaOneSnapshot("Text", { "reader:2": { app: "9" } }));
    const book = new OpenBook(new RootStore(), back.books.get("new")!.entry, back.backend, services);
    books.push(book);
    await expect(book.open()).rejects.toBeInstanceOf(BookTooNewError);
    expect(back.names().sort()).toEqual(["book_open", "journal_read"]);
  });

  it("writes the template's place types into a book that has none, journaled beside the opening's repair of its uids", async () => {
    const back = new FakeBackend();
    const snapshot = schemaOneSnapshot("x", { "schema:2": { app: "1" }, "schema:3": { app: "1" } });
    back.add(entryOf("bare", "Bare"), snapshot);
    const book = new OpenBook(new RootStore(), back.books.get("bare")!.entry, back.backend, services);
    books.push(book);
    await book.open();
    await book.drainJournal();
    expect(back.count("journal_append")).toBe(2);
    expect(book.status).toBe("pending");
    expect(readMeta(book.engine!.doc, "regionTypes")).toBeTruthy();
  });

  it("journals the plan's state like any change", async () => {
    const { back, book } = await opened();
    book.setPlanOpen(true);
    await vi.advanceTimersByTimeAsync(2000);
    await book.drainJournal();
    expect([back.count("journal_append"), saves(back), book.planOpen]).toEqual([1, 1, true]);
    const doc = new LoroDoc();
    doc.import(back.books.get("b")!.snapshot);
    expect(readMeta(doc, "planOpen")).toBe(true);
  });
});

describe("the editor's failures", () => {
  it("reach the page's error recorder", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failing = extension("failing", {
      serializers: {
        text: () => {
          throw new Error("no text today");
        },
      },
    });
    const { book, app } = await opened([], {
      services: { ...services, editor: { ...services.editor, bookExtensions: [failing] } },
    });
    expect(book.engine!.serialize("text")).toBeUndefined();
    expect(app.errors.recent).toContain('Error: editor: serializer "text" failed: no text today');
  });
});

describe("the save cycle", () => {
  it("typing once a second saves at 30 s (once that key's frame is painted), again 30 s later, and 2 s after the last key", async () => {
    const { back, book } = await opened();
    const at: number[] = [];
    const start = Date.now();
    const send = back.backend.sendSave;
    back.backend.sendSave = (save) => (at.push(Date.now() - start), send(save));
    for (let second = 0; second < 70; second += 1) {
      await type(book, "w");
      await vi.advanceTimersByTimeAsync(1000);
    }
    await vi.advanceTimersByTimeAsync(5000);
    // The two saves past the longest wait start after the next frame: the fake frames come every 16 ms.
    const late = at.map((time, i) => time - [30_000, 61_000, 71_000][i]!);
    expect(late.map((ms) => ms >= 0 && ms <= 17)).toEqual([true, true, true]);
    expect(late[2]).toBe(0);
    await book.drainJournal();
    expect(back.journals.get("b")).toEqual([]);
    expect(back.recovered("b")).toContain("w".repeat(70));
  });

  it("shows each state in English and French", async () => {
    const { back, book, app } = await opened();
    const shown: string[] = [];
    const note = () => {
      for (const locale of ["en", "fr"]) {
        app.i18n.setLocale(locale);
        shown.push(texts.book.status[book.status as SaveStatus]);
      }
    };
    setActiveI18n(app.i18n);
    note();
    await type(book, "x");
    note();
    back.gates.book_save.hold();
    const saving = book.save();
    await vi.advanceTimersByTimeAsync(0);
    note();
    back.gates.book_save.release();
    await saving;
    note();
    back.failing.set("book_save", "disk: full");
    await type(book, "y");
    await expect(book.save()).rejects.toThrow("disk: full");
    note();
    expect(shown).toEqual([
      "Saved",
      "Enregistré",
      "Edited",
      "Modifié",
      "Saving…",
      "Enregistrement…",
      "Saved",
      "Enregistré",
      "Not saved",
      "Pas enregistré",
    ]);
  });

  // The frame showing the change comes first; a hidden window draws no frame and saves all the same.
  it.each([
    ["once the frame showing it is painted", true, 17],
    ["after a short wait when no frame comes", false, FRAME_PATIENCE_MS],
  ])("a change past the longest wait saves %s, not while it is handled", async (_, frames, after) => {
    const { back, book } = await opened();
    if (!frames) vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    await type(book, "a");
    book.dirtySince = Date.now() - LONGEST_UNSAVED_MS;
    await type(book, "b");
    // Every promise has settled: the save has not begun.
    await new Promise((resolve) => setImmediate(resolve));
    expect([saves(back), book.status]).toEqual([0, "pending"]);
    await vi.advanceTimersByTimeAsync(after - 2);
    expect(saves(back)).toBe(0);
    await vi.advanceTimersByTimeAsync(2);
    expect([saves(back), book.status]).toEqual([1, "saved"]);
    expect(back.recovered("b")).toContain("ab");
  });

  it("a key typed during a save leaves the book pending, and the next save follows 2000 ms later", async () => {
    const { back, book } = await opened();
    await type(book, "a");
    back.gates.book_save.hold();
    const first = book.save();
    await vi.advanceTimersByTimeAsync(0);
    await type(book, "b");
    back.gates.book_save.release();
    await first;
    expect(book.status).toBe("pending");
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves(back)).toBe(2);
    expect(book.status).toBe("saved");
  });

  it("two saves in a row run one after the other, the second with nothing to do", async () => {
    const { back, book } = await opened();
    await type(book, "a");
    await Promise.all([book.save(), book.save()]);
    expect(saves(back)).toBe(1);
  });

  it("a failed save shows the error, retries nothing by itself, keeps the journal, and the next change saves", async () => {
    const { back, book } = await opened();
    back.failing.set("book_save", "disk: full");
    await type(book, "a");
    await vi.advanceTimersByTimeAsync(2000);
    expect([book.status, (book.lastError as Error).message]).toEqual(["error", "disk: full"]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(saves(back)).toBe(1);
    expect(back.journals.get("b")).toHaveLength(1);
    back.failing.clear();
    await type(book, "b");
    await vi.advanceTimersByTimeAsync(2000);
    await book.drainJournal();
    expect([book.status, book.lastError, saves(back), back.journals.get("b")]).toEqual(["saved", null, 2, []]);
  });

  it("a moved caret alone makes the flush save it into the document and the manifest", async () => {
    const { back, book } = await opened();
    const block = book.engine!.children.find((each) => each.type === "paragraph")!;
    book.caret = { block: block.uid ?? block.id, offset: 0 };
    await book.flush();
    expect(saves(back)).toBe(1);
    expect(savedManifest(back).caret).toEqual(book.caret);
    const doc = new LoroDoc();
    doc.import(back.books.get("b")!.snapshot);
    expect(readStoredCaret(doc)).toEqual(book.caret);
  });

  it("with 3 updates at opening and 2 appended before the snapshot, trims 5", async () => {
    const { back, book } = await opened(["a", "b", "c"]);
    await type(book, "d");
    await type(book, "e");
    await book.save();
    await book.drainJournal();
    expect(trims(back)).toEqual([5]);
    expect(back.journals.get("b")).toEqual([]);
  });

  it("never trims an update that the saved snapshot lacks while an earlier trim still waits", async () => {
    const { back, book } = await opened();
    for (const key of "abc") await type(book, key);
    back.gates.journal_trim.hold();
    await book.save();
    for (const key of "de") await type(book, key);
    back.gates.book_save.hold();
    const second = book.save();
    await vi.advanceTimersByTimeAsync(0);
    back.gates.journal_trim.release();
    await vi.advanceTimersByTimeAsync(0);
    await type(book, "f");
    await book.drainJournal();
    back.gates.book_save.release();
    await second;
    await book.drainJournal();
    expect(trims(back)).toEqual([3, 2]);
    expect(back.recovered("b")).toContain("abcdef");
  });

  it("a failed append is not counted and the queue goes on", async () => {
    const { back, book } = await opened();
    back.failing.set("journal_append", "disk: full");
    await type(book, "a");
    await book.drainJournal();
    back.failing.clear();
    await type(book, "b");
    await book.save();
    await book.drainJournal();
    expect(console.error).toHaveBeenCalledWith("crash journal:", expect.objectContaining({ message: "disk: full" }));
    expect(trims(back)).toEqual([1]);
  });

  it("journals a key once its frame is painted, and a save or the closing flush does not wait for a frame", async () => {
    const { back, book } = await opened();
    const appends = () => back.journals.get("b")?.length ?? 0;
    await type(book, "a");
    await type(book, "b");
    expect(appends()).toBe(0);
    // The fake frames come every 16 ms; the append goes in the task after the frame.
    await vi.advanceTimersByTimeAsync(17);
    expect(appends()).toBe(2);
    expect(back.recovered("b")).toContain("ab");
    // A key whose frame has not come yet: the flush (closing the book) journals and saves it.
    await type(book, "c");
    expect(appends()).toBe(2);
    await book.flush();
    expect([book.status, saves(back), back.count("journal_append")]).toEqual(["saved", 1, 3]);
    expect(back.recovered("b")).toContain("abc");
  });

  it("journals the uids that the opening repaired, so that what is typed next survives a crash before the first save", async () => {
    const back = new FakeBackend();
    const { snapshot } = await bookWithJournal("b", [], { damaged: true });
    back.add(entryOf("b", "Book", { schema: 3, words: 0 }), snapshot);
    const book = new OpenBook(new RootStore(), back.books.get("b")!.entry, back.backend, services);
    books.push(book);
    await book.open();
    await type(book, "kept");
    await book.drainJournal();
    expect([saves(back), back.recovered("b")]).toEqual([0, ["kept"]]);
  });

  it("sends the manifest with the book's figures over the stored keys", async () => {
    const { back, book } = await opened([], { manifest: { words: 99, custom: "kept", lastSentence: "old" } });
    await type(book, "She left. Then she came back");
    await book.save();
    expect(savedManifest(back)).toMatchObject({
      id: "b",
      title: "Book",
      custom: "kept",
      format: 1,
      schema: 3,
      words: 6,
      lastSentence: "Then she came back",
      writtenBy: { tansel: "1.2.3" },
      updatedAt: "2026-03-01T09:00:00.000Z",
    });
  });
});

describe("the writing statistics", () => {
  function session(entries?: Record<string, Uint8Array>) {
    const saved = vi.fn();
    const made: WritingSession = {
      prepare: vi.fn(),
      load: vi.fn(async () => {}),
      stop: vi.fn(),
      closeStretch: vi.fn(),
      keystroke: vi.fn(),
      takeEntries: () => (entries ? { entries, saved } : undefined),
      sessions: 4,
      firstSessionAt: "2025-01-01T00:00:00.000Z",
      writingDays: 3,
    };
    return { made, saved, services: { ...services, session: () => made } };
  }

  it("a save without a changed writing journal goes to book_save with the session's figures", async () => {
    const { made, services: withSession } = session();
    const { back, book } = await opened([], { services: withSession });
    expect(made.load).toHaveBeenCalledWith(book.engine);
    // Its journals are read beside the book's bytes, not after them.
    expect(vi.mocked(made.prepare).mock.invocationCallOrder[0]).toBeLessThan(
      vi.mocked(made.load).mock.invocationCallOrder[0]!,
    );
    await type(book, "a");
    await book.flush();
    expect(made.closeStretch).toHaveBeenCalled();
    expect(back.names()).toContain("book_save");
    expect(savedManifest(back)).toMatchObject({
      sessions: 4,
      firstSessionAt: "2025-01-01T00:00:00.000Z",
      writingDays: 3,
    });
  });

  it("a changed writing journal goes to book_save_with_entries and is marked saved", async () => {
    const entry = { "journals/me.loro": new Uint8Array([1, 2]) };
    const { saved, services: withSession } = session(entry);
    const { back, book } = await opened([], { services: withSession });
    await type(book, "a");
    await book.save();
    expect(back.calls.find((call) => call.name === "book_save_with_entries")?.args[1]).toEqual(entry);
    expect(saved).toHaveBeenCalledOnce();
  });
});
