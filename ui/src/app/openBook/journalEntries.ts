// The crash journal's updates as the opening takes them: each one that the document engine can
// read (its header and checksum are sound) is applied; one that cannot (zeros, random bytes,
// an empty entry left by a damaged disk) is skipped, so the saved text and the other updates
// still open. The back end keeps a copy of the journal file in the book's backups when the book
// is opened, before the next save trims it.
import { decodeImportBlobMeta } from "loro-crdt";

export interface SkippedUpdate {
  /** Its position in the journal, from 0. */
  readonly index: number;
  readonly reason: string;
}

export interface SortedJournal {
  readonly readable: Uint8Array[];
  readonly skipped: SkippedUpdate[];
}

export function sortJournal(updates: readonly Uint8Array[]): SortedJournal {
  const readable: Uint8Array[] = [];
  const skipped: SkippedUpdate[] = [];
  updates.forEach((update, index) => {
    try {
      decodeImportBlobMeta(update, true);
      readable.push(update);
    } catch (error) {
      skipped.push({ index, reason: error instanceof Error ? error.message : String(error) });
    }
  });
  return { readable, skipped };
}

/** What the opening records when it skipped updates of the crash journal. */
export class JournalUpdatesSkipped extends Error {
  constructor(
    readonly bookId: string,
    readonly skipped: readonly SkippedUpdate[],
    readonly total: number,
  ) {
    const first = skipped[0];
    super(
      `the crash journal of book ${bookId}: ${skipped.length} of ${total} updates could not be read and ` +
        `were skipped (the first, number ${(first?.index ?? 0) + 1}: ${first?.reason ?? ""}); ` +
        `the journal file is kept in the book's backups`,
    );
    this.name = "JournalUpdatesSkipped";
  }
}
