// One writing journal per computer inside the book file (`journals/<installId>.loro`): a small
// document of its own with the list `records` and the map `header` {author, alsoMe}.
import { LoroDoc, type LoroList, type LoroMap } from "loro-crdt";
import { validateRecord, type JournalRecord } from "./records";

const PREFIX = "journals/";
const SUFFIX = ".loro";

export const journalEntryName = (installId: string): string => PREFIX + installId + SUFFIX;

/** The installation id that a book-file entry name stands for, or undefined when it is no journal. */
export function journalIdOf(name: string): string | undefined {
  if (!name.startsWith(PREFIX) || !name.endsWith(SUFFIX)) return undefined;
  if (name.length <= PREFIX.length + SUFFIX.length) return undefined;
  return name.slice(PREFIX.length, -SUFFIX.length);
}

/** Sorted in ascending order of code units, each id once. */
export const sortedIds = (ids: Iterable<string>): string[] =>
  [...new Set(ids)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

const sameList = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((item, index) => item === b[index]);

export class WritingJournal {
  readonly doc: LoroDoc;
  dirty = false;
  /** Bumped by every change, so that a save can tell whether it carried the last one. */
  changes = 0;

  constructor(
    readonly installId: string,
    doc?: LoroDoc,
  ) {
    this.doc = doc ?? new LoroDoc();
  }

  /** The stored snapshot; a snapshot the document engine cannot read is thrown to the caller. */
  static fromBytes(installId: string, bytes: Uint8Array): WritingJournal {
    const doc = new LoroDoc();
    doc.import(bytes);
    return new WritingJournal(installId, doc);
  }

  get entryName(): string {
    return journalEntryName(this.installId);
  }

  private get list(): LoroList {
    return this.doc.getList("records");
  }

  private get header(): LoroMap {
    return this.doc.getMap("header");
  }

  get records(): JournalRecord[] {
    const records: JournalRecord[] = [];
    for (const value of this.list.toJSON() as unknown[]) {
      const record = validateRecord(value);
      if (record) records.push(record);
    }
    return records;
  }

  append(record: JournalRecord): void {
    const valid = validateRecord(record);
    if (!valid) throw new Error(`not a valid journal record: ${JSON.stringify(record)}`);
    this.list.push(valid);
    this.touch();
  }

  get author(): string {
    const author = this.header.get("author");
    return typeof author === "string" ? author : "";
  }

  setAuthor(name: string): void {
    if (name === this.author) return;
    this.header.set("author", name);
    this.touch();
  }

  get alsoMe(): string[] {
    const ids = this.header.get("alsoMe");
    return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === "string") : [];
  }

  /** True when the header changed. */
  setAlsoMe(ids: readonly string[]): boolean {
    const sorted = sortedIds(ids);
    if (sameList(sorted, this.alsoMe)) return false;
    this.header.set("alsoMe", sorted);
    this.touch();
    return true;
  }

  toBytes(): Uint8Array {
    return this.doc.export({ mode: "snapshot" });
  }

  /** Clears `dirty`; given the change count that the save carried, only when nothing changed since. */
  markSaved(carried: number = this.changes): void {
    if (carried === this.changes) this.dirty = false;
  }

  private touch(): void {
    this.doc.commit();
    this.dirty = true;
    this.changes += 1;
  }
}

/** What is known of a journal that is not this computer's. */
export interface JournalSummary {
  readonly id: string;
  readonly name: string;
  readonly alsoMe: readonly string[];
  readonly records: readonly JournalRecord[];
}

export const summaryOf = (journal: WritingJournal): JournalSummary => ({
  id: journal.installId,
  name: journal.author,
  alsoMe: journal.alsoMe,
  records: journal.records,
});

/** The book-file commands that the journals read through. */
export interface JournalCalls {
  bookEntryNames(id: string): Promise<string[]>;
  readBookEntry(id: string, name: string): Promise<Uint8Array>;
}

/** The entries of one save: the own journal's bytes and the change count they carry. */
export interface JournalEntries {
  readonly entries: Record<string, Uint8Array>;
  readonly carried: number;
}

const leftOut = (id: string, error: unknown) =>
  console.error(`the journal of ${id} could not be read, it is left out:`, error);

export class BookJournals {
  private constructor(
    private readonly calls: JournalCalls,
    readonly bookId: string,
    readonly ownId: string,
    readonly own: WritingJournal,
    public others: WritingJournal[],
    public foreign: JournalSummary[],
  ) {}

  static async load(
    calls: JournalCalls,
    bookId: string,
    identity: { id: string; mine: readonly string[] },
  ): Promise<BookJournals> {
    const present = await presentIds(calls, bookId);
    const ownId = identity.id;
    const own = present.includes(ownId)
      ? WritingJournal.fromBytes(ownId, await calls.readBookEntry(bookId, journalEntryName(ownId)))
      : new WritingJournal(ownId);
    const journals = new BookJournals(calls, bookId, ownId, own, [], []);
    const mine = new Set(identity.mine);
    for (const id of identity.mine) {
      if (id === ownId || !present.includes(id)) continue;
      const journal = await journals.readOrSkip(id);
      if (journal) journals.others.push(journal);
    }
    for (const id of present) {
      if (id === ownId || mine.has(id)) continue;
      const journal = await journals.readOrSkip(id);
      if (journal) journals.foreign.push(summaryOf(journal));
    }
    return journals;
  }

  /** Brings `others` and `foreign` in line with a changed `mine` list; a read failure is thrown. */
  async syncMine(mine: readonly string[]): Promise<void> {
    const present = await presentIds(this.calls, this.bookId);
    const kept: WritingJournal[] = [];
    for (const journal of this.others) {
      if (mine.includes(journal.installId)) kept.push(journal);
      else this.foreign.push(summaryOf(journal));
    }
    this.others = kept;
    for (const id of mine) {
      if (id === this.ownId || !present.includes(id) || this.others.some((journal) => journal.installId === id))
        continue;
      this.others.push(await this.read(id));
      this.foreign = this.foreign.filter((summary) => summary.id !== id);
    }
  }

  get lists(): JournalRecord[][] {
    return [this.own.records, ...this.others.map((journal) => journal.records)];
  }

  get ownRecordCount(): number {
    return this.own.records.length;
  }

  get dirty(): boolean {
    return this.own.dirty;
  }

  append(record: JournalRecord, author = "", alsoMe: readonly string[] = []): void {
    this.own.append(record);
    this.own.setAuthor(author);
    this.own.setAlsoMe(alsoMe);
  }

  entries(): JournalEntries | undefined {
    if (!this.own.dirty) return undefined;
    return { entries: { [this.own.entryName]: this.own.toBytes() }, carried: this.own.changes };
  }

  markSaved(carried?: number): void {
    this.own.markSaved(carried);
  }

  private async read(id: string): Promise<WritingJournal> {
    return WritingJournal.fromBytes(id, await this.calls.readBookEntry(this.bookId, journalEntryName(id)));
  }

  private async readOrSkip(id: string): Promise<WritingJournal | undefined> {
    try {
      return await this.read(id);
    } catch (error) {
      leftOut(id, error);
      return undefined;
    }
  }
}

/** The installation ids of the journals that the book holds, in the order it lists its entries. */
async function presentIds(calls: JournalCalls, bookId: string): Promise<string[]> {
  const ids: string[] = [];
  for (const name of await calls.bookEntryNames(bookId)) {
    const id = journalIdOf(name);
    if (id !== undefined) ids.push(id);
  }
  return ids;
}
