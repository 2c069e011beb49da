// A stand-in back end at the command-table seam: books and crash journals kept in memory with
// the real commands' semantics, every call noted, and gates that hold chosen commands.
import { LoroDoc, LoroText } from "loro-crdt";
import type { Backend, LibraryEntry, Manifest } from "../../src/backend/backend";
import type { FramedSave } from "../../src/backend/framing";
import { unframe } from "../backend/unframe";
import { newBook, writeMeta } from "../../src/book";
import { defaultServices, type BookServices } from "../../src/app/openBook/services";
import { paragraphExtension } from "../book/engine";
import { repairTreeUids } from "../../src/wyst/uids";

export type Call = { name: string; args: unknown[] };

/** A held command: it waits until `release` is called. */
class Gate {
  private opened: Promise<void> | undefined;
  private open: (() => void) | undefined;

  hold(): void {
    this.opened = new Promise((resolve) => (this.open = resolve));
  }

  release(): void {
    this.open?.();
    this.opened = undefined;
  }

  pass(): Promise<void> | undefined {
    return this.opened;
  }
}

export const services: BookServices = {
  ...defaultServices,
  editor: { preset: [paragraphExtension] },
  appVersion: async () => "1.2.3",
};

export class FakeBackend {
  readonly calls: Call[] = [];
  readonly books = new Map<string, { entry: LibraryEntry; snapshot: Uint8Array }>();
  readonly journals = new Map<string, Uint8Array[]>();
  /** The named entries beside the book's own, as saves with entries left them. */
  readonly entries = new Map<string, Map<string, Uint8Array>>();
  readonly gates = {
    journal_append: new Gate(),
    journal_trim: new Gate(),
    book_save: new Gate(),
    book_save_with_entries: new Gate(),
  };
  /** Commands that fail with the given text. */
  readonly failing = new Map<string, string>();
  opened: LibraryEntry[] = [];
  pending: { id: string; [key: string]: unknown }[] = [];

  names(): string[] {
    return this.calls.map((call) => call.name);
  }

  count(name: string): number {
    return this.calls.filter((call) => call.name === name).length;
  }

  add(entry: LibraryEntry, snapshot: Uint8Array, journal: Uint8Array[] = []): LibraryEntry {
    this.books.set(entry.id, { entry, snapshot });
    if (journal.length > 0) this.journals.set(entry.id, [...journal]);
    return entry;
  }

  /** The text a reopening would find: the saved snapshot with the journal replayed. */
  recovered(id: string): string[] {
    const doc = new LoroDoc();
    doc.importBatch([this.books.get(id)!.snapshot, ...(this.journals.get(id) ?? [])]);
    return textsOf(doc);
  }

  private async call<T>(name: string, args: unknown[], run: () => T): Promise<T> {
    this.calls.push({ name, args });
    await (this.gates as Record<string, Gate | undefined>)[name]?.pass();
    const failure = this.failing.get(name);
    if (failure !== undefined) throw new Error(failure);
    return run();
  }

  private book(id: string) {
    const book = this.books.get(id);
    if (!book) throw new Error(`no book ${id} in the library`);
    return book;
  }

  private saved(manifest: Manifest, snapshot: Uint8Array, entries: Record<string, Uint8Array> = {}): LibraryEntry {
    const entry = { ...this.book(manifest.id).entry, manifest };
    const named = this.entries.get(manifest.id) ?? new Map<string, Uint8Array>();
    for (const [name, bytes] of Object.entries(entries)) named.set(name, bytes);
    this.entries.set(manifest.id, named);
    this.books.set(manifest.id, { entry, snapshot });
    return entry;
  }

  readonly backend = {
    libraryFolder: () => this.call("library_folder", [], () => "/books"),
    listBooks: () => this.call("library_list", [], () => [...this.books.values()].map((book) => book.entry)),
    listTrash: () => this.call("trash_list", [], () => [{ id: "t", title: "Gone" }]),
    listPendingImports: () => this.call("import_pending_list", [], () => this.pending),
    takeOpened: () => this.call("library_take_opened", [], () => this.opened.splice(0)),
    onLibraryChanged: () => () => {},
    onOpenedElsewhere: () => () => {},
    onImportOpenedElsewhere: () => () => {},
    onWindowDrag: () => () => {},
    openBook: (id: string) => this.call("book_open", [id], () => this.book(id).snapshot),
    journalRead: (id: string) => this.call("journal_read", [id], () => [...(this.journals.get(id) ?? [])]),
    journalAppend: (id: string, update: Uint8Array) =>
      this.call("journal_append", [id], () => void this.journals.set(id, [...(this.journals.get(id) ?? []), update])),
    journalTrim: (id: string, count: number) =>
      this.call(
        "journal_trim",
        [id, count],
        () => void this.journals.set(id, (this.journals.get(id) ?? []).slice(count)),
      ),
    keepBeforeFormat: (id: string, schema: number) => this.call("book_keep_before_format", [id, schema], () => {}),
    sendSave: (save: FramedSave) => {
      const { manifest, snapshot, entries } = unframe(save);
      return this.call(save.command, [manifest, entries], () => this.saved(manifest, snapshot, entries));
    },
    bookEntryNames: (id: string) =>
      this.call("book_entry_names", [id], () => [
        "mimetype",
        "manifest.json",
        "book.loro",
        ...(this.entries.get(this.book(id).entry.id)?.keys() ?? []),
      ]),
    readBookEntry: (id: string, name: string) =>
      this.call("book_entry_read", [id, name], () => {
        const bytes = this.entries.get(id)?.get(name);
        if (!bytes) throw new Error(`no entry ${name} in book ${id}`);
        return bytes;
      }),
    createBook: (manifest: Manifest, snapshot: Uint8Array) =>
      this.call("book_create", [manifest, snapshot], () =>
        this.add(
          { id: manifest.id, path: `/books/${manifest.title}.tansel`, manifest, missing: false, tooNew: false },
          snapshot,
        ),
      ),
    renameBook: (id: string, title: string) =>
      this.call("book_rename", [id, title], () => {
        const book = this.book(id);
        return this.saved({ ...book.entry.manifest, title }, book.snapshot);
      }),
    duplicateBook: (id: string, title: string) =>
      this.call("book_duplicate", [id, title], () => ({
        ...this.book(id).entry,
        id: `${id}-copy`,
        manifest: { ...this.book(id).entry.manifest, id: `${id}-copy`, title },
      })),
    trashBook: (id: string) => this.call("book_trash", [id], () => void this.books.delete(id)),
    restoreBook: (id: string) => this.call("trash_restore", [id], () => entryOf(id, "Back")),
  } as unknown as Backend;
}

export function entryOf(id: string, title = id, manifest: Record<string, unknown> = {}, tooNew = false): LibraryEntry {
  return {
    id,
    path: `/books/${title}.tansel`,
    manifest: { format: 1, id, title, ...manifest },
    missing: false,
    tooNew,
  };
}

export function textsOf(doc: LoroDoc): string[] {
  return doc
    .getTree("blocks")
    .getNodes()
    .map((node) => node.data.get("text"))
    .filter((text): text is LoroText => text instanceof LoroText)
    .map((text) => text.toString());
}

/** A current book with one paragraph, and updates that type into it as its crash journal. */
/** A book of one paragraph and its journal; `damaged`, its paragraph lacks the uid that the opening repairs. */
export async function bookWithJournal(id: string, journalTexts: readonly string[] = [], { damaged = false } = {}) {
  const { snapshot } = await newBook({ title: id, editor: services.editor });
  const doc = new LoroDoc();
  doc.import(snapshot);
  const node = doc.getTree("blocks").createNode();
  node.data.set("type", "paragraph");
  node.data.setContainer("text", new LoroText());
  if (!damaged) repairTreeUids(doc);
  doc.commit();
  const base = doc.export({ mode: "snapshot" });
  const journal: Uint8Array[] = [];
  for (const text of journalTexts) {
    const before = doc.oplogVersion();
    const container = node.data.get("text") as LoroText;
    container.insert(container.length, text);
    doc.commit();
    journal.push(doc.export({ mode: "update", from: before }));
  }
  return { snapshot: base, journal, doc };
}

/** A book as the first version wrote it: a paragraph and no schema marks. */
export function schemaOneSnapshot(text: string, meta: Record<string, unknown> = {}): Uint8Array {
  const doc = new LoroDoc();
  const node = doc.getTree("blocks").createNode();
  node.data.set("type", "paragraph");
  node.data.setContainer("text", new LoroText()).insert(0, text);
  doc.commit();
  for (const [key, value] of Object.entries(meta)) writeMeta(doc, key, value);
  return doc.export({ mode: "snapshot" });
}
