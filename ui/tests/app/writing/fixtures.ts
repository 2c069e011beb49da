// Shared parts of the writing-journal tests: an identity record kept in memory behind the real
// identity store, a book file's entries in memory, and records made short.
import type { IdentityCalls } from "../../../src/app/identity/store";
import type { IdentityRecord } from "../../../src/backend/records";
import { WritingJournal } from "../../../src/app/writing/journal";
import type { JournalRecord, StretchRecord } from "../../../src/app/writing/records";

/** The identity commands of one installation, with the back end's rules, in memory. */
export class MemoryIdentity implements IdentityCalls {
  record: IdentityRecord;
  readonly sent: string[] = [];

  constructor(id: string) {
    this.record = { id, mine: [id], refused: [], names: {} };
  }

  private answer(name: string, change: (record: IdentityRecord) => void): Promise<IdentityRecord> {
    this.sent.push(name);
    const record = structuredClone(this.record);
    change(record);
    this.record = record;
    return Promise.resolve(structuredClone(record));
  }

  identity = () => this.answer("get", () => {});
  identityAddMine = (id: string) => this.answer(`addMine ${id}`, (r) => void (r.mine.includes(id) || r.mine.push(id)));
  identityRemoveMine = (id: string) =>
    this.answer(`removeMine ${id}`, (r) => void (r.mine = r.mine.filter((each) => each !== id || each === r.id)));
  identityRefuse = (id: string) =>
    this.answer(`refuse ${id}`, (r) => void (id === r.id || r.refused.includes(id) || r.refused.push(id)));
  identityUnrefuse = (id: string) =>
    this.answer(`unrefuse ${id}`, (r) => void (r.refused = r.refused.filter((each) => each !== id)));
  identitySetName = (id: string, name: string) =>
    this.answer(`name ${id} ${name}`, (r) => {
      if (name.trim() === "") delete r.names[id];
      else r.names[id] = name.trim();
    });
}

/** A book file's named entries, read as the back end's entry commands read them. */
export class MemoryBookFile {
  readonly entries = new Map<string, Uint8Array>([
    ["mimetype", new Uint8Array([1])],
    ["book.loro", new Uint8Array([2])],
  ]);
  failing = new Set<string>();

  readonly calls = {
    bookEntryNames: async (_id: string) => [...this.entries.keys()],
    readBookEntry: async (_id: string, name: string) => {
      const bytes = this.entries.get(name);
      if (!bytes || this.failing.has(name)) throw new Error(`no entry ${name}`);
      return bytes;
    },
  };

  /** Stores a journal as another computer would have saved it. */
  put(id: string, records: readonly unknown[], header: { author?: string; alsoMe?: readonly string[] } = {}): void {
    const journal = new WritingJournal(id);
    const list = journal.doc.getList("records");
    for (const record of records) list.push(record as never);
    if (header.author !== undefined) journal.doc.getMap("header").set("author", header.author);
    if (header.alsoMe !== undefined) journal.doc.getMap("header").set("alsoMe", [...header.alsoMe]);
    journal.doc.commit();
    this.entries.set(`journals/${id}.loro`, journal.toBytes());
  }

  save(entries: Record<string, Uint8Array> | undefined): void {
    for (const [name, bytes] of Object.entries(entries ?? {})) this.entries.set(name, bytes);
  }
}

export const HOUR = 3_600_000;
export const MINUTE = 60_000;
/** 2026-03-05 00:00 UTC. */
export const MARCH_5 = Date.UTC(2026, 2, 5);

export function stretch(from: number, to: number, fields: Partial<StretchRecord> = {}): StretchRecord {
  return { v: 1, k: "stretch", from, to, offset: 0, written: 10, pasted: 0, removed: 0, ms: 1000, ...fields };
}

export const cut = (at: number, madeAt: number): JournalRecord => ({ v: 1, k: "cut", at, madeAt });
export const resume = (at: number, madeAt: number): JournalRecord => ({ v: 1, k: "resume", at, madeAt });
