// What every live node of the `blocks` tree holds, read in one call per node. A long book has
// thousands of nodes and each read is a call into the CRDT, the first one of a node decoding it:
// the opening's uid repair, the editor's first build and the uploads' start-up pass share one
// reading while the document stays as it was read.
import type { LoroDoc, LoroTreeNode, VersionVector } from "loro-crdt";
import type { BlockId } from "./ids";

/** A node's data as plain values: a text container reads as its string. */
export type NodeData = Readonly<Record<string, unknown>>;

export interface TreeReading {
  readonly nodes: readonly LoroTreeNode[];
  /** Each node's id, in the order of `nodes`. */
  readonly ids: readonly BlockId[];
  readonly data: ReadonlyMap<BlockId, NodeData>;
}

const readings = new WeakMap<LoroDoc, { version: VersionVector; reading: TreeReading }>();

/** The reading of the document as it stands: the one kept when nothing changed since, else a new one. */
export function readTree(doc: LoroDoc): TreeReading {
  const kept = keptReading(doc);
  if (kept) return kept;
  const nodes = doc.getTree("blocks").getNodes({ withDeleted: false });
  const ids = nodes.map((node) => node.id);
  const data = new Map<BlockId, NodeData>();
  nodes.forEach((node, i) => data.set(ids[i]!, node.data.toJSON() as NodeData));
  const reading = { nodes, ids, data };
  // Uncommitted changes leave the version as it was: only a document without them is kept.
  if (doc.getPendingTxnLength() === 0) readings.set(doc, { version: doc.oplogVersion(), reading });
  return reading;
}

/**
 * Keeps, as the document's reading, node data that its writer knows, when they cover every live
 * node of the document as it stands; answers whether they did.
 */
export function keepReading(doc: LoroDoc, data: ReadonlyMap<BlockId, NodeData>): boolean {
  if (doc.getPendingTxnLength() !== 0) return false;
  const nodes = doc.getTree("blocks").getNodes({ withDeleted: false });
  const ids = nodes.map((node) => node.id);
  if (ids.length !== data.size || !ids.every((id) => data.has(id))) return false;
  readings.set(doc, { version: doc.oplogVersion(), reading: { nodes, ids, data } });
  return true;
}

/** The kept reading while the document has not changed since it was read. */
export function keptReading(doc: LoroDoc): TreeReading | undefined {
  const kept = readings.get(doc);
  if (!kept) return undefined;
  if (doc.getPendingTxnLength() === 0 && kept.version.compare(doc.oplogVersion()) === 0) return kept.reading;
  readings.delete(doc);
  return undefined;
}

/** Drops the kept reading: its strings are the whole book's text. */
export function forgetReading(doc: LoroDoc): void {
  readings.delete(doc);
}
