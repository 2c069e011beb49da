import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";

export interface BlockSpec {
  readonly type?: string;
  readonly text?: string;
  readonly uid?: string;
  readonly regionType?: string;
  readonly children?: readonly BlockSpec[];
}

function addBlock(doc: LoroDoc, spec: BlockSpec, parent?: LoroTreeNode): LoroTreeNode {
  const tree = doc.getTree("blocks");
  const node = parent ? parent.createNode() : tree.createNode();
  node.data.set("type", spec.type ?? "paragraph");
  if (spec.uid !== undefined) node.data.set("uid", spec.uid);
  if (spec.regionType !== undefined) node.data.set("regionType", spec.regionType);
  const text = node.data.setContainer("text", new LoroText());
  if (spec.text) text.insert(0, spec.text);
  for (const child of spec.children ?? []) addBlock(doc, child, node);
  return node;
}

/** A document of blocks as an older version of the program would have written it. */
export function bookDoc(blocks: readonly BlockSpec[], meta: Readonly<Record<string, unknown>> = {}, peer = 1n): LoroDoc {
  const doc = new LoroDoc();
  doc.setPeerId(peer);
  for (const spec of blocks) addBlock(doc, spec);
  for (const [key, value] of Object.entries(meta)) doc.getMap("tansel").set(key, value as never);
  doc.commit();
  return doc;
}

export function snapshotOf(doc: LoroDoc): Uint8Array {
  return doc.export({ mode: "snapshot" });
}

export const CURRENT_MARKS = { "schema:2": { app: "0.9.0" }, "schema:3": { app: "0.9.0" } };
