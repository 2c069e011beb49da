import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";

export interface BlockShape {
  readonly type?: string;
  readonly text?: string;
  readonly uid?: string;
  readonly regionType?: string;
  readonly children?: readonly BlockShape[];
}

function addBlock(doc: LoroDoc, shape: BlockShape, parent?: LoroTreeNode): LoroTreeNode {
  const tree = doc.getTree("blocks");
  const node = parent ? parent.createNode() : tree.createNode();
  node.data.set("type", shape.type ?? "paragraph");
  if (shape.uid !== undefined) node.data.set("uid", shape.uid);
  if (shape.regionType !== undefined) node.data.set("regionType", shape.regionType);
  const text = node.data.setContainer("text", new LoroText());
  if (shape.text) text.insert(0, shape.text);
  for (const child of shape.children ?? []) addBlock(doc, child, node);
  return node;
}

/** A document of blocks as an older version of the program would have written it. */
export function bookDoc(
  blocks: readonly BlockShape[],
  meta: Readonly<Record<string, unknown>> = {},
  peer = 1n,
): LoroDoc {
  const doc = new LoroDoc();
  doc.setPeerId(peer);
  for (const shape of blocks) addBlock(doc, shape);
  for (const [key, value] of Object.entries(meta)) doc.getMap("tansel").set(key, value as never);
  doc.commit();
  return doc;
}

export function snapshotOf(doc: LoroDoc): Uint8Array {
  return doc.export({ mode: "snapshot" });
}

export const CURRENT_MARKS = { "schema:2": { app: "0.9.0" }, "schema:3": { app: "0.9.0" } };
