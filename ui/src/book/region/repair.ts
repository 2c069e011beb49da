// The structure repair before each commit: a region sits only at the top level or directly in a
// region of a higher level, whatever a paste, a drop or another computer's edit put there.
import type { LoroDoc, LoroTree, LoroTreeNode, TreeID } from "loro-crdt";
import type { RegionConfig } from "./config";

const REGION = "region";

function isRegion(node: LoroTreeNode | undefined): boolean {
  return node !== undefined && node.data.get("type") === REGION;
}

function regionsInOrder(tree: LoroTree): LoroTreeNode[] {
  const found: LoroTreeNode[] = [];
  const visit = (node: LoroTreeNode) => {
    if (isRegion(node)) found.push(node);
    for (const child of node.children() ?? []) visit(child);
  };
  for (const root of tree.roots()) visit(root);
  return found;
}

interface PendingOp {
  readonly container: string;
  readonly content: { readonly type: string; readonly key?: string };
}

/** Whether the uncommitted operations create, move or delete blocks, or set a block's type. */
export function structureMayHaveChanged(doc: LoroDoc, tree: LoroTree): boolean {
  if (doc.getPendingTxnLength() === 0) return false;
  const json = doc.getUncommittedOpsAsJson() as { changes?: { ops: PendingOp[] }[] } | undefined;
  return (json?.changes ?? []).some((change) =>
    change.ops.some(
      (op) =>
        op.container === tree.id ||
        (op.content.type === "insert" && (op.content.key === "type" || op.content.key === "regionType")),
    ),
  );
}

/** Moves each node after its anchor; several nodes leaving the same anchor keep their order. */
class Placer {
  readonly #last = new Map<TreeID, LoroTreeNode>();
  place(node: LoroTreeNode, anchor: LoroTreeNode): void {
    node.moveAfter(this.#last.get(anchor.id) ?? anchor);
    this.#last.set(anchor.id, node);
  }
}

export function repairStructure(tree: LoroTree, config: RegionConfig): void {
  const outOfContainers = new Placer();
  for (const region of regionsInOrder(tree)) {
    const parent = region.parent();
    if (!parent || isRegion(parent)) continue;
    let outermost: LoroTreeNode = parent;
    for (let above = outermost.parent(); above !== undefined && !isRegion(above); above = above.parent()) {
      outermost = above;
    }
    outOfContainers.place(region, outermost);
  }

  const levelOf = (node: LoroTreeNode) => {
    const type = node.data.get("regionType");
    return typeof type === "string" ? config.types.get(type)?.level : undefined;
  };
  const outOfShallower = new Placer();
  for (const region of regionsInOrder(tree)) {
    const level = levelOf(region);
    if (level === undefined) continue;
    for (let parent = region.parent(); parent && isRegion(parent); parent = region.parent()) {
      const parentLevel = levelOf(parent);
      if (parentLevel === undefined || parentLevel < level) break;
      outOfShallower.place(region, parent);
    }
  }
}
