import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LoroDoc } from "loro-crdt";
import { LibraryStore, newestFirst, pendingEntry } from "../../src/app/library.svelte";
import { RootStore } from "../../src/app/root.svelte";
import { DEFAULT_TYPOGRAPHY, LAST_CHOICE_KEY, readMeta, schemaOf } from "../../src/book";
import type { LibraryEntry } from "../../src/backend/backend";
import { FakeBackend, bookWithJournal, entryOf, schemaOneSnapshot, services } from "../openbook/fakeBackend";

let store: LibraryStore;
let back: FakeBackend;
let app: RootStore;

beforeEach(() => {
  back = new FakeBackend();
  app = new RootStore();
  store = new LibraryStore(app, back.backend, services);
  // The library's own tests: the imports named at launch are the imports store's.
  vi.spyOn(app.imports, "takeOpened").mockResolvedValue();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(async () => {
  store.open?.release();
  vi.restoreAllMocks();
});

async function addBook(id: string, manifest: Record<string, unknown> = {}, tooNew = false): Promise<LibraryEntry> {
  const { snapshot } = await bookWithJournal(id);
  return back.add(entryOf(id, id, { schema: 3, ...manifest }, tooNew), snapshot);
}

const at = (n: number) => `2026-01-0${n}T00:00:00.000Z`;
const ids = (items: readonly object[]) => items.map((item) => (item as { id?: unknown }).id);

describe("the listed order", () => {
  it.each([
    [
      "newest first",
      [
        ["a", at(1)],
        ["b", at(3)],
        ["c", at(2)],
      ],
      [],
      ["b", "c", "a"],
    ],
    [
      "equal times keep the back end's order",
      [
        ["a", at(2)],
        ["b", at(2)],
        ["c", at(1)],
      ],
      [],
      ["a", "b", "c"],
    ],
    ["a pending import of the same time follows the books", [["a", at(2)]], [["p", at(2)]], ["a", "p"]],
    [
      "no updatedAt comes last",
      [
        ["a", undefined],
        ["b", at(1)],
      ],
      [
        ["p", undefined],
        ["q", at(2)],
      ],
      ["q", "b", "a", "p"],
    ],
  ])("%s", async (_, bookTimes, pendingTimes, expected) => {
    for (const [id, updatedAt] of bookTimes as [string, string | undefined][])
      await addBook(id, updatedAt ? { updatedAt } : {});
    back.pending = (pendingTimes as [string, string | undefined][]).map(([id, updatedAt]) => ({
      id,
      title: id,
      ...(updatedAt ? { updatedAt } : {}),
    }));
    await store.load();
    expect(ids(store.listed)).toEqual(expected);
    expect(ids(store.sorted)).toEqual(expected.filter((id) => store.books.some((book) => book.id === id)));
  });

  it("lists a pending import as a book-like row", () => {
    const meta = { id: "p", title: "Draft", words: 12, createdAt: at(1), updatedAt: at(2), fileName: "d.docx" };
    expect(pendingEntry(meta)).toEqual({
      id: "p",
      path: "",
      missing: false,
      pending: true,
      meta,
      manifest: { format: 1, id: "p", title: "Draft", words: 12, createdAt: at(1), updatedAt: at(2) },
    });
    expect(newestFirst([])).toEqual([]);
  });
});

describe("loading and following", () => {
  it("loads the folder, the books, the trash and the pending imports", async () => {
    await addBook("a");
    back.pending = [{ id: "p" }];
    await store.load();
    expect([store.folder, ids(store.books), ids(store.trashed), ids(store.pending)]).toEqual([
      "/books",
      ["a"],
      ["t"],
      ["p"],
    ]);
  });

  it.each(["library_folder", "library_list"])("fails when %s fails", async (command) => {
    back.failing.set(command, "disk: gone");
    await expect(store.load()).rejects.toThrow("disk: gone");
  });

  it("loads the books when the trash cannot be listed", async () => {
    await addBook("a");
    back.failing.set("trash_list", "unknown command trash_list");
    await store.load();
    expect([ids(store.books), store.trashed, app.errors.recent]).toEqual([
      ["a"],
      [],
      ["Error: unknown command trash_list"],
    ]);
  });

  it("keeps the pending imports when their list fails", async () => {
    back.pending = [{ id: "p" }];
    await store.load();
    back.failing.set("import_pending_list", "disk: gone");
    await store.loadPending();
    expect(ids(store.pending)).toEqual(["p"]);
    expect(console.error).toHaveBeenCalledWith("pending imports:", expect.any(Error));
  });

  it("a reload while a book is open keeps the open book's own entry", async () => {
    await addBook("a");
    await addBook("b");
    await store.load();
    const book = await store.openBook("a");
    book.entry = { ...book.entry, manifest: { ...book.entry.manifest, words: 42 } };
    await store.reload();
    expect(store.books.find((entry) => entry.id === "a")).toBe(book.entry);
  });

  it("two books named at launch are both added, the listed one moved to the end, and the second opened", async () => {
    const a = await addBook("a");
    await addBook("b");
    const c = await addBook("c");
    await store.load();
    back.opened = [a, c];
    await store.follow();
    expect(ids(store.books)).toEqual(["b", "a", "c"]);
    expect(store.open?.id).toBe("c");
  });

  it("a failed take of the launch books counts as none", async () => {
    back.failing.set("library_take_opened", "gone");
    await expect(store.follow()).resolves.toBeUndefined();
    expect(store.open).toBeNull();
  });

  it("a book named at launch that fails to open is recorded and the start goes on", async () => {
    back.add(entryOf("old", "Old"), schemaOneSnapshot("Text"));
    back.failing.set("book_keep_before_format", "disk: full");
    back.opened = [back.books.get("old")!.entry];
    const takeOpened = vi.mocked(app.imports.takeOpened);
    await expect(store.follow()).resolves.toBeUndefined();
    expect(store.open).toBeNull();
    expect(store.lastFailed).toEqual({ id: "old" });
    expect(store.failed.get("old")).toMatch(/^A copy of the book could not be kept/);
    expect(app.errors.recent[0]).toMatch(/^MigrationError: A copy/);
    expect(takeOpened).toHaveBeenCalledOnce();
  });

  it.each([
    ["too new", () => addBook("new", {}, true)],
    ["whose file cannot be read", async () => back.add(entryOf("gone", "Gone"), new Uint8Array([1, 2, 3]))],
  ])("a book named at launch that is %s is not taken for a failed migration", async (_, make) => {
    const entry = await make();
    back.opened = [entry];
    await expect(store.follow()).resolves.toBeUndefined();
    expect([store.open, store.lastFailed, store.failed.size]).toEqual([null, null, 0]);
    expect(app.errors.recent).toHaveLength(1);
  });
});

describe("opening and closing", () => {
  it("refuses an unknown book and a too-new book without closing the open one", async () => {
    await addBook("a");
    await addBook("new", {}, true);
    await store.load();
    const open = await store.openBook("a");
    await store.open!.save();
    const before = back.calls.length;
    await expect(store.openBook("zz")).rejects.toThrow("no book zz in the library");
    await expect(store.openBook("new")).rejects.toThrow(
      "This book was written with a newer Tansel. Update Tansel to open it.",
    );
    expect(store.open).toBe(open);
    expect(back.calls.length).toBe(before);
  });

  it("opens a book read ahead from that reading, and reads it again when another opening came between", async () => {
    await addBook("a");
    await addBook("b");
    await store.load();
    const reads = () => back.calls.filter((call) => call.name === "book_open").map((call) => call.args[0]);
    store.readAhead("a");
    expect(reads()).toEqual(["a"]);
    await store.openBook("a");
    expect(reads()).toEqual(["a"]);
    // With a book open nothing is read ahead: the open one is saved when the next opening closes it.
    store.readAhead("b");
    expect(reads()).toEqual(["a"]);
    await store.closeBook();
    store.readAhead("a");
    await store.openBook("b");
    await store.openBook("a");
    expect(reads()).toEqual(["a", "a", "b", "a"]);
    // Nor while a book is opening: it is open, and may be saved, before the next opening.
    await store.closeBook();
    const opening = store.openBook("b");
    store.readAhead("a");
    await opening;
    expect(reads()).toEqual(["a", "a", "b", "a", "b"]);
  });

  it("records a failed migration and forgets it when the book later opens; lastFailed stays", async () => {
    back.add(entryOf("old", "Old"), schemaOneSnapshot("Text"));
    await store.load();
    back.failing.set("book_keep_before_format", "disk: full");
    await expect(store.openBook("old")).rejects.toThrow("could not be kept");
    expect([store.failed.has("old"), store.lastFailed, store.open]).toEqual([true, { id: "old" }, null]);
    back.failing.clear();
    await store.openBook("old");
    expect([store.failed.has("old"), store.lastFailed, store.open?.id]).toEqual([false, { id: "old" }, "old"]);
  });

  it("closing flushes, puts the saved entry in the list and waits for the journal", async () => {
    await addBook("a");
    await store.load();
    const book = await store.openBook("a");
    await book.engine!.transact(() => undefined);
    book.setPlanOpen(true);
    back.gates.journal_trim.hold();
    let closed = false;
    const closing = store.closeBook().then(() => (closed = true));
    await vi.waitFor(() => expect(back.count("journal_trim")).toBe(1));
    expect(closed).toBe(false);
    back.gates.journal_trim.release();
    await closing;
    expect([store.open, book.engine, back.journals.get("a")]).toEqual([null, null, []]);
    expect(store.books[0]).toBe(book.entry);
  });

  it("closing and reopening while the last trim waits drops no unsaved update", async () => {
    await addBook("a");
    await store.load();
    const first = await store.openBook("a");
    first.setPlanOpen(true);
    back.gates.journal_trim.hold();
    const reopening = store.openBook("a");
    await vi.waitFor(() => expect(back.count("journal_trim")).toBe(1));
    back.gates.journal_trim.release();
    const second = await reopening;
    expect(second.journaled).toBe(0);
    second.setPlanOpen(false);
    await second.drainJournal();
    expect(back.journals.get("a")).toHaveLength(1);
    const doc = new LoroDoc();
    doc.importBatch([back.books.get("a")!.snapshot, ...back.journals.get("a")!]);
    expect(readMeta(doc, "planOpen")).toBe(false);
  });

  it("remembers the book closed last, for the library to choose it", async () => {
    await addBook("a");
    await addBook("b");
    await store.load();
    expect(store.lastClosed).toBeNull();
    await store.openBook("b");
    await store.openBook("a");
    expect(store.lastClosed).toEqual({ id: "b" });
    await store.closeBook();
    expect(store.lastClosed).toEqual({ id: "a" });
  });

  it("a close of the window is held while the open book saves its caret and figures, then the window goes", async () => {
    await addBook("a");
    await store.load();
    const destroyed: string[][] = [];
    const destroy = async () => void destroyed.push(back.names());
    expect(store.holdCloseForSave(destroy)).toBe(false);
    const book = await store.openBook("a");
    book.caret = { block: book.engine!.children[0]!.id, offset: 0 };
    book.changed();
    expect(store.holdCloseForSave(destroy)).toBe(true);
    expect(destroyed).toEqual([]);
    await vi.waitFor(() => expect(destroyed).toHaveLength(1));
    const [manifest] = back.calls.find((call) => call.name === "book_save")!.args as [Record<string, unknown>];
    expect(manifest).toMatchObject({ caret: book.caret, words: expect.any(Number) });
    expect(destroyed[0]!.at(-1)).toBe("journal_trim");
  });

  it("a save that fails at the close still lets the window go", async () => {
    await addBook("a");
    await store.load();
    const book = await store.openBook("a");
    book.changed();
    back.failing.set("book_save", "disk: full");
    const destroy = vi.fn(async () => {});
    expect(store.holdCloseForSave(destroy)).toBe(true);
    await vi.waitFor(() => expect(destroy).toHaveBeenCalledOnce());
    expect(console.error).toHaveBeenCalledWith(
      "[library] the book was not saved before the window closed:",
      expect.anything(),
    );
  });

  it("a close of the window during an import review is held until the review is saved", async () => {
    await store.load();
    const saved: string[] = [];
    let finish: (() => void) | undefined;
    const review = {
      book: null,
      dispose: () => {},
      save: () => new Promise<void>((resolve) => (finish = () => resolve(void saved.push("review")))),
    };
    const saving = async () => {
      await vi.waitFor(() => expect(finish).toBeDefined());
      finish!();
      finish = undefined;
    };
    app.imports.reviewing = review;
    const destroy = vi.fn(async () => {});
    expect(store.holdCloseForSave(destroy)).toBe(true);
    await vi.waitFor(() => expect(finish).toBeDefined());
    expect(destroy).not.toHaveBeenCalled();
    await saving();
    await vi.waitFor(() => expect(destroy).toHaveBeenCalledOnce());
    expect(saved).toEqual(["review"]);
    // The update's install flushes the library first: the review is saved there too.
    const again = store.flush();
    await saving();
    await again;
    expect(saved).toEqual(["review", "review"]);
  });

  it("keeps the book open when its flush fails", async () => {
    await addBook("a");
    await store.load();
    const book = await store.openBook("a");
    book.setPlanOpen(true);
    back.failing.set("book_save", "disk: full");
    await expect(store.closeBook()).rejects.toThrow("disk: full");
    expect(store.open).toBe(book);
  });
});

describe("changing books", () => {
  it("creates a book of the current schema with the novel's place types", async () => {
    const entry = await store.create("Le Roman");
    const [manifest, snapshot] = back.calls.find((call) => call.name === "book_create")!.args as [
      Record<string, unknown>,
      Uint8Array,
    ];
    expect(manifest).toMatchObject({ format: 1, schema: 3, title: "Le Roman", words: 0 });
    expect(manifest.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(manifest.createdAt).toBe(manifest.updatedAt);
    const doc = new LoroDoc();
    doc.import(snapshot);
    expect([schemaOf(doc), readMeta(doc, "schema:3"), Boolean(readMeta(doc, "regionTypes"))]).toEqual([
      3,
      { app: "1.2.3" },
      true,
    ]);
    expect(store.books.at(-1)).toBe(entry);
  });

  it("opens a book without typography in the defaults, and starts a new book from the last choice", async () => {
    window.localStorage.setItem(LAST_CHOICE_KEY, JSON.stringify({ face: "mono", size: "large" }));
    try {
      await addBook("a");
      await store.load();
      const book = await store.openBook("a");
      expect(book.typography!.values).toEqual(DEFAULT_TYPOGRAPHY);
      book.changeTypography({ face: "slab" });
      expect(readMeta(book.engine!.doc, "typography")).toEqual({ ...DEFAULT_TYPOGRAPHY, face: "slab" });
      await store.create("Next");
      const [, snapshot] = back.calls.find((call) => call.name === "book_create")!.args as [unknown, Uint8Array];
      const doc = new LoroDoc();
      doc.import(snapshot);
      expect(readMeta(doc, "typography")).toEqual({ ...DEFAULT_TYPOGRAPHY, face: "slab" });
    } finally {
      window.localStorage.removeItem(LAST_CHOICE_KEY);
    }
  });

  it("renames the open book after saving it, and gives it the answered entry", async () => {
    await addBook("a");
    await store.load();
    const book = await store.openBook("a");
    book.setPlanOpen(true);
    const entry = await store.rename("a", "Neuf");
    expect(back.names().slice(-3)).toEqual(["book_save", "journal_trim", "book_rename"]);
    expect([book.entry, store.books[0]]).toEqual([entry, entry]);
    expect(entry.manifest.title).toBe("Neuf");
  });

  it("refuses to trash the open book without asking the back end", async () => {
    await addBook("a");
    await store.load();
    await store.openBook("a");
    const before = back.calls.length;
    await expect(store.trash("a")).rejects.toThrow("the open book cannot be trashed from the library");
    expect(back.calls.length).toBe(before);
  });

  it("trashes a closed book and reads the trash again", async () => {
    await addBook("a");
    await store.load();
    const entry = await store.trash("a");
    expect([entry.id, store.books, back.names().slice(-2)]).toEqual(["a", [], ["book_trash", "trash_list"]]);
  });

  it("a restore racing a reload leaves one element for its id", async () => {
    await store.load();
    store.books = [entryOf("r", "Back"), entryOf("x")];
    const trashItem = (id: string) => ({
      id,
      title: id,
      manifest: entryOf(id).manifest,
      trashedAt: "2026-03-01T10:00:00Z",
      daysLeft: 30,
    });
    store.trashed = [trashItem("r"), trashItem("t")];
    const entry = await store.restore("r");
    expect(store.books.filter((book) => book.id === "r")).toEqual([entry]);
    expect(ids(store.books)).toEqual(["x", "r"]);
    expect(ids(store.trashed)).toEqual(["t"]);
  });
});
