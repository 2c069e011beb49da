// Stable block ids on a bare document: every live block gets a uid, and no two live blocks share one.
// Migration and the heal of every opening run the engine's repair on the bare document; the
// editor built on it keeps uids unique by itself afterwards.
import { LoroText, type LoroDoc, type LoroTreeNode } from "loro-crdt";
import { repairTreeUids } from "../wyst";

export const BLOCKS_TREE = "blocks";

/** The engine's full uid repair; answers whether anything changed, and the caller commits. */
export function repairUids(doc: LoroDoc): boolean {
  return repairTreeUids(doc).changed;
}

/** The texts of all blocks, depth-first from the top-level blocks in order. */
export function blockTexts(doc: LoroDoc): string[] {
  const texts: string[] = [];
  const visit = (node: LoroTreeNode) => {
    const text = node.data.get("text");
    texts.push(text instanceof LoroText ? text.toString() : typeof text === "string" ? text : "");
    for (const child of node.children() ?? []) visit(child);
  };
  for (const root of doc.getTree(BLOCKS_TREE).roots()) visit(root);
  return texts;
}
