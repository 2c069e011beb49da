// The front end's view of the library: the books as the back end lists them, the trash, the
// unfinished imports, and the one book open in the editor.
import { tick } from "svelte";
import { SvelteMap } from "svelte/reactivity";
import {
  MigrationError,
  Typography,
  caretAtStart,
  newBook,
  newBookManifest,
  stampNewDocument,
  writtenBy,
} from "../book";
import {
  backend as defaultBackend,
  type Backend,
  type LibraryEntry,
  type PendingImportMeta,
  type TrashItem,
} from "../backend/backend";
import { destroyWindow, onCloseRequested } from "../backend/shell";
import type { Wyst } from "../wyst";
import { OpenBook, readBook, type BookReading } from "./openBook/openBook.svelte";
import { defaultServices, type BookServices } from "./openBook/services";
import type { RootStore } from "./root.svelte";

/** A pending import as the library lists it among the books. */
export type PendingEntry = {
  id: string;
  path: "";
  missing: false;
  pending: true;
  meta: PendingImportMeta;
  manifest: { format: 1; id: string; title: unknown; words: unknown; createdAt: unknown; updatedAt: unknown };
};

export type ListedEntry = LibraryEntry | PendingEntry;

/** The import review's book, as far as the library store makes a book of it. */
export interface PreviewBook {
  readonly engine: Wyst | null;
  manifest(): { words?: unknown; lastSentence?: unknown };
}

export const NEWER_BOOK = "This book was written with a newer Tansel. Update Tansel to open it.";
export const OPEN_BOOK_TRASHED = "the open book cannot be trashed from the library";
const noBook = (id: string) => new Error(`no book ${id} in the library`);

export function pendingEntry(meta: PendingImportMeta): PendingEntry {
  return {
    id: meta.id,
    path: "",
    missing: false,
    pending: true,
    meta,
    manifest: {
      format: 1,
      id: meta.id,
      title: meta.title,
      words: meta.words,
      createdAt: meta.createdAt,
      updatedAt: meta.updatedAt,
    },
  };
}

type Dated = { readonly manifest: Readonly<Record<string, unknown>> };

const updatedAt = (item: Dated): string => {
  const at = item.manifest.updatedAt;
  return typeof at === "string" ? at : "";
};

/** Newest `updatedAt` first; the sort is stable, so equal times keep their order. */
export function newestFirst<T extends Dated>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => updatedAt(b).localeCompare(updatedAt(a)));
}

export class LibraryStore {
  books = $state.raw<LibraryEntry[]>([]);
  folder = $state("");
  open = $state.raw<OpenBook | null>(null);
  trashed = $state.raw<TrashItem[]>([]);
  pending = $state.raw<PendingImportMeta[]>([]);
  readonly failed = new SvelteMap<string, string>();
  lastFailed = $state.raw<{ id: string } | null>(null);
  /** The book closed last, which the library chooses when the writer comes back to it. */
  lastClosed = $state.raw<{ id: string } | null>(null);
  /**
   * Made with no book open or opening, and taken by the next opening whichever book it opens: no
   * book was opened, so none saved, between the reading and the opening that uses it.
   */
  private readingAhead: { id: string; reading: BookReading } | undefined;
  private openings = 0;
  readonly sorted = $derived(newestFirst(this.books));
  readonly listed = $derived(newestFirst<ListedEntry>([...this.books, ...this.pending.map(pendingEntry)]));
  private following = false;

  constructor(
    readonly app: RootStore,
    readonly backend: Backend = defaultBackend,
    readonly services: BookServices = defaultServices,
  ) {}

  // ---- loading and following ------------------------------------------------------

  /** The folder and the books must load; a trash that cannot be listed never keeps the writer from them. */
  async load(): Promise<void> {
    const [folder, books] = await Promise.all([this.backend.libraryFolder(), this.backend.listBooks()]);
    this.folder = folder;
    this.books = books;
    try {
      await this.trashList();
    } catch (error) {
      this.app.errors.record(error);
      console.error("trash:", error);
    }
    await this.loadPending();
  }

  async loadPending(): Promise<void> {
    try {
      this.pending = await this.backend.listPendingImports();
    } catch (error) {
      console.error("pending imports:", error);
    }
  }

  async follow(): Promise<void> {
    if (!this.following) {
      this.following = true;
      this.backend.onLibraryChanged(
        () => void this.reload().catch((error) => console.error("[library] reload:", error)),
      );
      this.backend.onOpenedElsewhere(() => void this.openOpened());
      this.backend.onImportOpenedElsewhere(() => void this.app.imports.takeOpened());
      onCloseRequested(() => this.holdCloseForSave());
    }
    await this.openOpened();
    await this.app.imports.takeOpened();
  }

  async reload(): Promise<void> {
    const books = await this.backend.listBooks();
    const open = this.open;
    this.books = open ? books.map((entry) => (entry.id === open.id ? open.entry : entry)) : books;
  }

  /**
   * Takes the books named at launch and opens the last. A failed opening never stops the start:
   * it is recorded and the library stays on screen (a migration failure with that book chosen).
   */
  async openOpened(): Promise<void> {
    let opened: LibraryEntry[];
    try {
      opened = await this.backend.takeOpened();
    } catch (error) {
      console.error("[library] the books named at launch could not be taken:", error);
      return;
    }
    const last = opened.at(-1);
    if (!last) return;
    const ids = new Set(opened.map((entry) => entry.id));
    this.books = [...this.books.filter((entry) => !ids.has(entry.id)), ...opened];
    try {
      await this.openBook(last.id);
    } catch (error) {
      this.app.errors.record(error);
      console.error("[library] the book named at launch did not open:", error);
    }
  }

  // ---- making books -----------------------------------------------------------------

  async create(title: string): Promise<LibraryEntry> {
    const app = (await writtenBy(this.services.appVersion)).tansel;
    const typography = Typography.fromLastChoice().values;
    const { manifest, snapshot } = await newBook({ title, app, typography, editor: this.services.editor });
    return this.append(await this.backend.createBook({ ...manifest }, snapshot));
  }

  async importPreview(review: PreviewBook, title: string): Promise<LibraryEntry> {
    const editor = review.engine;
    if (!editor) throw new Error("the preview has no document");
    caretAtStart(editor);
    stampNewDocument(editor.doc, (await writtenBy(this.services.appVersion)).tansel);
    const manifest = newBookManifest(title.trim() || "Untitled");
    const { words, lastSentence } = review.manifest();
    const snapshot = editor.doc.export({ mode: "snapshot" });
    return this.append(await this.backend.createBook({ ...manifest, words, lastSentence }, snapshot));
  }

  // ---- opening and closing ----------------------------------------------------------

  /**
   * Starts reading a book the writer is about to open while the library shows the pile's lift;
   * only with no book open, so that nothing is saved to its file in the meantime.
   */
  readAhead(id: string): void {
    if (this.open || this.openings > 0 || !this.books.some((book) => book.id === id)) return;
    const reading = readBook(this.backend, id);
    // A reading left unused must not report its failure: the opening that takes it does.
    reading.catch(() => {});
    this.readingAhead = { id, reading };
  }

  async openBook(id: string): Promise<OpenBook> {
    const ahead = this.readingAhead;
    this.readingAhead = undefined;
    this.openings += 1;
    try {
      return await this.openFrom(id, ahead?.id === id ? ahead.reading : undefined);
    } finally {
      this.openings -= 1;
    }
  }

  private async openFrom(id: string, reading: BookReading | undefined): Promise<OpenBook> {
    const entry = this.books.find((book) => book.id === id);
    if (!entry) throw noBook(id);
    if (entry.tooNew) throw new Error(NEWER_BOOK);
    await this.closeBook();
    const book = new OpenBook(this.app, entry, this.backend, this.services);
    try {
      await book.open(reading);
    } catch (error) {
      book.release();
      if (error instanceof MigrationError) {
        this.failed.set(id, error.message);
        this.lastFailed = { id };
      }
      throw error;
    }
    this.failed.delete(id);
    this.open = book;
    return book;
  }

  /** Saves the open book, and an import review under way into its pending import. */
  async flush(): Promise<void> {
    await this.open?.flush();
    await this.app.imports.reviewing?.save();
  }

  /**
   * The window is asked to close: an open book is flushed first, so that its caret and its
   * manifest's figures reach the book file with the text (the crash journal keeps only the text),
   * then the window goes, saved or not. Answers whether the close is held for that.
   */
  holdCloseForSave(destroy: () => Promise<unknown> = destroyWindow): boolean {
    // A ready update holds the close itself: it saves the book before it installs.
    if ((!this.open && !this.app.imports.reviewing) || this.app.updater.ready) return false;
    void this.flush()
      .catch((error) => console.error("[library] the book was not saved before the window closed:", error))
      .then(() => destroy())
      .catch((error) => console.error("[library] the window did not close:", error));
    return true;
  }

  /** Flushes the open book, then lets it go; a failed flush keeps it open. */
  async closeBook(): Promise<void> {
    const book = this.open;
    if (!book) return;
    await book.flush();
    this.replace(book.entry);
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && focused.closest(".wyst-editor")) focused.blur();
    this.lastClosed = { id: book.id };
    this.open = null;
    await tick();
    book.release();
  }

  // ---- changing books ---------------------------------------------------------------

  async rename(id: string, title: string): Promise<LibraryEntry> {
    const open = this.openWith(id);
    await open?.flush();
    const entry = await this.backend.renameBook(id, title);
    this.replace(entry);
    if (open) open.entry = entry;
    return entry;
  }

  async duplicate(id: string, title: string): Promise<LibraryEntry> {
    await this.openWith(id)?.flush();
    return this.append(await this.backend.duplicateBook(id, title));
  }

  async trash(id: string): Promise<LibraryEntry> {
    if (this.openWith(id)) throw new Error(OPEN_BOOK_TRASHED);
    const entry = this.books.find((book) => book.id === id);
    if (!entry) throw noBook(id);
    await this.backend.trashBook(id);
    this.books = this.books.filter((book) => book.id !== id);
    await this.trashList();
    return entry;
  }

  async restore(id: string): Promise<LibraryEntry> {
    const entry = await this.backend.restoreBook(id);
    this.books = [...this.books.filter((book) => book.id !== entry.id), entry];
    this.trashed = this.trashed.filter((item) => item.id !== id);
    return entry;
  }

  async emptyTrash(): Promise<void> {
    await this.backend.emptyTrash();
    this.trashed = [];
  }

  async trashList(): Promise<void> {
    this.trashed = await this.backend.listTrash();
  }

  /** Drops an unfinished import; answers its stored bytes so that the view can undo. */
  async abandonPending(id: string): Promise<Uint8Array> {
    const { raw } = await this.backend.loadPendingImport(id);
    await this.backend.dropPendingImport(id);
    this.pending = this.pending.filter((meta) => meta.id !== id);
    return raw;
  }

  async restorePending(raw: Uint8Array): Promise<void> {
    await this.backend.putBackPendingImport(raw);
    await this.loadPending();
  }

  reveal(id: string): Promise<void> {
    return this.backend.revealBook(id);
  }

  revealBackups(id: string): Promise<void> {
    return this.backend.revealBackups(id);
  }

  revealFolder(): Promise<void> {
    return this.backend.revealLibrary();
  }

  private openWith(id: string): OpenBook | null {
    return this.open?.id === id ? this.open : null;
  }

  private append(entry: LibraryEntry): LibraryEntry {
    this.books = [...this.books, entry];
    return entry;
  }

  private replace(entry: LibraryEntry): void {
    this.books = this.books.map((book) => (book.id === entry.id ? entry : book));
  }
}
