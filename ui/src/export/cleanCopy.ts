// The clean copy of a book: its present state as a new document without history, without the
// writer's working values, under a manifest of its own (a new id, the title with a suffix).
import { LoroDoc, LoroMap, type TreeID } from "loro-crdt";
import type { Manifest } from "../backend/records";
import { metaMap, readerFloorOf, schemaOf } from "../book/meta";

/** The book meta values that belong to the writer's work on this copy of the book, not to the book. */
export const WORKING_META_KEYS = ["stats", "caret", "planOpen", "exportSettings", "goalReached"] as const;
export const PLACE_FIELD_REMOVED = "region.goalReached";
export const CLEAN_COPY_ORIGIN = "tansel:net";

/** Removes the working values from the document, in one commit when any was there; answers what went. */
export function trimCleanCopyMeta(doc: LoroDoc): string[] {
  const removed: string[] = [];
  const meta = metaMap(doc);
  for (const key of WORKING_META_KEYS) {
    if (meta.get(key) === undefined) continue;
    meta.delete(key);
    removed.push(key);
  }
  const tree = doc.getTree("blocks");
  const walk = (ids: readonly TreeID[]) => {
    for (const id of ids) {
      const node = tree.getNodeByID(id);
      if (!node) continue;
      const fields = node.data.get("fields");
      if (node.data.get("type") === "region" && fields instanceof LoroMap && fields.get("goalReached") !== undefined) {
        fields.delete("goalReached");
        removed.push(PLACE_FIELD_REMOVED);
      }
      walk((node.children() ?? []).map((child) => child.id));
    }
  };
  walk(tree.roots().map((root) => root.id));
  if (removed.length > 0) doc.commit({ origin: CLEAN_COPY_ORIGIN });
  return removed;
}

export interface CleanCopy {
  readonly manifest: Manifest;
  readonly snapshot: Uint8Array;
  readonly removed: readonly string[];
}

export interface CleanCopyOptions {
  readonly newId?: () => string;
  readonly now?: Date;
}

/** Prepares the copy from a full snapshot of the book and its current manifest; the book is not touched. */
export function prepareCleanCopy(
  snapshot: Uint8Array,
  book: Manifest,
  suffix: string,
  options: CleanCopyOptions = {},
): CleanCopy {
  const doc = new LoroDoc();
  doc.import(snapshot);
  const removed = trimCleanCopyMeta(doc);
  const shallow = doc.export({ mode: "shallow-snapshot", frontiers: doc.oplogFrontiers() });
  const moment = (options.now ?? new Date()).toISOString();
  const words = typeof book.words === "number" ? book.words : 0;
  const manifest: Manifest = {
    format: readerFloorOf(doc),
    schema: schemaOf(doc),
    id: (options.newId ?? (() => crypto.randomUUID()))(),
    title: `${book.title} ${suffix}`,
    words,
    createdAt: moment,
    updatedAt: moment,
    ...(book.writtenBy !== undefined ? { writtenBy: book.writtenBy } : {}),
    ...(typeof book.lastSentence === "string" && book.lastSentence !== "" ? { lastSentence: book.lastSentence } : {}),
  };
  doc.free();
  return { manifest, snapshot: shallow, removed };
}
