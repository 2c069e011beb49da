// A stand-in library back end that keeps books in memory, for the screens' browser tests.
import type { CommandCall, CommandHandler } from "./harness";

export type FakeBook = {
  id: string;
  manifest: Record<string, unknown>;
  snapshot: Buffer;
  tooNew?: boolean;
  missing?: boolean;
};

export class FakeLibrary {
  readonly books = new Map<string, FakeBook>();
  saves = 0;

  add(
    book: Partial<FakeBook> & { id: string; title: string; words?: number; updatedAt?: string; lastSentence?: string },
  ): void {
    const { title, words = 0, updatedAt = new Date().toISOString(), lastSentence, ...rest } = book;
    this.books.set(book.id, {
      snapshot: Buffer.alloc(0),
      manifest: {
        format: 1,
        id: book.id,
        title,
        words,
        updatedAt,
        createdAt: updatedAt,
        ...(lastSentence ? { lastSentence } : {}),
      },
      ...rest,
    });
  }

  entry(book: FakeBook) {
    return {
      id: book.id,
      path: `/library/${book.id}.tansel`,
      manifest: book.manifest,
      missing: book.missing ?? false,
      tooNew: book.tooNew ?? false,
    };
  }

  private manifestOf(body: Buffer): { manifest: Record<string, unknown>; rest: Buffer } {
    const length = body.readUInt32LE(0);
    return { manifest: JSON.parse(body.subarray(4, 4 + length).toString("utf8")), rest: body.subarray(4 + length) };
  }

  handlers(): Record<string, CommandHandler> {
    const json = (value: unknown) => ({ json: value });
    const list = () => json([...this.books.values()].map((book) => this.entry(book)));
    return {
      library_folder: () => json("/library"),
      library_list: list,
      trash_list: () => json([]),
      import_pending_list: () => json([]),
      library_take_opened: () => json([]),
      app_version: () => json("0.1.0"),
      book_create: (call: CommandCall) => {
        const { manifest, rest } = this.manifestOf(call.body!);
        const book = { id: String(manifest.id), manifest, snapshot: Buffer.from(rest) };
        this.books.set(book.id, book);
        return json(this.entry(book));
      },
      book_open: (call) => ({ bytes: this.books.get(String((call.json() as { id: string }).id))!.snapshot }),
      journal_read: () => ({ bytes: new Uint8Array(4) }),
      journal_append: () => json(null),
      journal_trim: () => json(null),
      book_save: (call) => {
        const { manifest, rest } = this.manifestOf(call.body!);
        const book = this.books.get(String(manifest.id))!;
        book.manifest = manifest;
        book.snapshot = Buffer.from(rest);
        this.saves += 1;
        return json(this.entry(book));
      },
      book_rename: (call) => {
        const { id, title } = call.json() as { id: string; title: string };
        const book = this.books.get(id)!;
        book.manifest = { ...book.manifest, title };
        return json(this.entry(book));
      },
      book_duplicate: (call) => {
        const { id, title } = call.json() as { id: string; title: string };
        const source = this.books.get(id)!;
        const copy = {
          id: `${id}-copy`,
          snapshot: source.snapshot,
          manifest: { ...source.manifest, id: `${id}-copy`, title },
        };
        this.books.set(copy.id, copy);
        return json(this.entry(copy));
      },
    };
  }
}
