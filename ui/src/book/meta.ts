// The book's meta map: everything a book keeps that is not its text.
// Every write is a silent commit, so undo never restores or removes a meta value
// and the writing counters pass over it. A book open in an editor is written through the
// editor's transaction, like every other write (its repairs run before the commit, and its
// history sees the commit); a document no editor holds (a new book's, a migration's) commits
// itself.
import type { LoroDoc, LoroMap, Value } from "loro-crdt";

/** What writes meta values: the editor that holds the book, or a document no editor holds. */
export type MetaTarget =
  LoroDoc | { readonly doc: LoroDoc; transact(change: () => void, options: { origin: string }): Promise<void> };

/** Writes the change under the origin: through the editor's transaction when there is one. */
function writeSilently(target: MetaTarget, origin: string, change: (map: LoroMap) => void): void {
  if ("transact" in target) {
    void target.transact(() => change(metaMap(target.doc)), { origin });
    return;
  }
  change(metaMap(target));
  target.commit({ origin });
}

export const META_MAP = "tansel";
export const SILENT_PREFIX = "wyst:silent:";

export function metaMap(doc: LoroDoc): LoroMap {
  return doc.getMap(META_MAP);
}

export function readMeta(doc: LoroDoc, key: string): unknown {
  return metaMap(doc).get(key);
}

export function writeMeta(target: MetaTarget, key: string, value: unknown): void {
  writeSilently(target, SILENT_PREFIX + key, (map) => map.set(key, value as Value));
}

/** Sets every present value and deletes every absent one, in one commit. */
export function writeMetaKeys(target: MetaTarget, changes: Readonly<Record<string, unknown>>, origin: string): void {
  writeSilently(target, origin, (map) => {
    for (const [key, value] of Object.entries(changes)) {
      if (value === undefined || value === null) map.delete(key);
      else map.set(key, value as Value);
    }
  });
}

// --- schema marks -------------------------------------------------------

function highestMark(doc: LoroDoc, prefix: string): number {
  let highest = 1;
  for (const key of metaMap(doc).keys()) {
    if (!key.startsWith(prefix)) continue;
    const suffix = key.slice(prefix.length);
    if (!/^\d+$/.test(suffix)) continue;
    const n = Number(suffix);
    if (Number.isSafeInteger(n) && n > highest) highest = n;
  }
  return highest;
}

/** The highest schema the document was brought to (at least 1). */
export function schemaOf(doc: LoroDoc): number {
  return highestMark(doc, "schema:");
}

/** The lowest reader format the document demands (at least 1). */
export function readerFloorOf(doc: LoroDoc): number {
  return highestMark(doc, "reader:");
}

// --- blocks and carets --------------------------------------------------

/** The part of an engine block the book model needs to refer to it. */
export interface BlockHandle {
  readonly id: string;
  readonly uid: string | undefined;
}

/** The part of an engine the caret helpers need. */
export interface BlockLookup<B extends BlockHandle = BlockHandle> {
  readonly doc: LoroDoc;
  readonly children: readonly B[];
  readonly blocks: ReadonlyMap<string, B>;
  blockByUid(uid: string): B | undefined;
}

/** A reference that survives the tree id changing hands: the uid when there is one. */
export function blockRef(block: BlockHandle): string {
  return block.uid ?? block.id;
}

export function findBlock<B extends BlockHandle>(editor: BlockLookup<B>, ref: string): B | undefined {
  if (ref.startsWith("u:")) return editor.blockByUid(ref) ?? undefined;
  return editor.blocks.get(ref);
}

export interface StoredCaret {
  readonly block: string;
  readonly offset: number;
}

export function readStoredCaret(doc: LoroDoc): StoredCaret | undefined {
  const value = readMeta(doc, "caret");
  if (typeof value !== "object" || value === null) return undefined;
  const { block, offset } = value as { block?: unknown; offset?: unknown };
  if (typeof block !== "string" || typeof offset !== "number" || !Number.isFinite(offset)) return undefined;
  return { block, offset };
}

export function writeStoredCaret(target: MetaTarget, caret: StoredCaret): void {
  writeMeta(target, "caret", { block: caret.block, offset: caret.offset });
}

export function caretAtStart(editor: BlockLookup | (BlockLookup & MetaTarget)): void {
  const first = editor.children[0];
  if (first) writeStoredCaret("transact" in editor ? editor : editor.doc, { block: blockRef(first), offset: 0 });
}

export function sameCaret(a: StoredCaret | undefined, b: StoredCaret | undefined): boolean {
  if (!a || !b) return !a && !b;
  return a.block === b.block && a.offset === b.offset;
}

// --- legacy statistics --------------------------------------------------

export interface LegacyStats {
  readonly sessions: number;
  readonly firstSessionAt: string | null;
  readonly days: Readonly<Record<string, number>>;
}

export function readLegacyStats(doc: LoroDoc): LegacyStats {
  const value = readMeta(doc, "stats");
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { sessions: 0, firstSessionAt: null, days: {} };
  }
  const { sessions, firstSessionAt, days } = value as Record<string, unknown>;
  const kept: Record<string, number> = {};
  if (typeof days === "object" && days !== null && !Array.isArray(days)) {
    for (const [day, words] of Object.entries(days)) {
      if (typeof words === "number" && Number.isFinite(words)) kept[day] = words;
    }
  }
  return {
    sessions: Number.isInteger(sessions) ? (sessions as number) : 0,
    firstSessionAt: typeof firstSessionAt === "string" ? firstSessionAt : null,
    days: kept,
  };
}

// --- what wrote the book ------------------------------------------------

export const WYST_VERSION = "0.1.9";
export const LORO_VERSION = "1.17.1";

export interface WrittenBy {
  readonly tansel: string;
  readonly wyst: string;
  readonly loro: string;
}

/** The versions recorded in the manifest; the application version comes from the window shell. */
export async function writtenBy(appVersion: () => Promise<string>): Promise<WrittenBy> {
  let tansel = "unknown";
  try {
    const version = await appVersion();
    if (typeof version === "string" && version !== "") tansel = version;
  } catch {
    // The shell could not tell; the record says so.
  }
  return { tansel, wyst: WYST_VERSION, loro: LORO_VERSION };
}
