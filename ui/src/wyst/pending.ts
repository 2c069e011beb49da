// What the uncommitted operations of the document do to the block tree, read before a commit.
import type { LoroDoc } from "loro-crdt";
import { nodeOfDataMap, type BlockId } from "./ids";

export interface PendingTreeChanges {
  /** Nodes that received a child (a node created or moved under them). */
  parentsWithNewChildren: Set<BlockId>;
  /** Nodes whose `type` was set. */
  typed: Set<BlockId>;
  /** Whether a node was created, moved or deleted. */
  treeOps: boolean;
  /** Whether a node was moved or deleted. */
  removals: boolean;
}

interface JsonOp {
  container: string;
  content: { type: string; key?: string; parent?: string | null };
}

export function readPendingTreeChanges(doc: LoroDoc, treeContainer: string): PendingTreeChanges {
  const changes: PendingTreeChanges = {
    parentsWithNewChildren: new Set(),
    typed: new Set(),
    treeOps: false,
    removals: false,
  };
  if (doc.getPendingTxnLength() === 0) return changes;
  const json = doc.getUncommittedOpsAsJson() as { changes?: { ops: JsonOp[] }[] } | undefined;
  for (const change of json?.changes ?? []) {
    for (const op of change.ops) {
      if (op.container === treeContainer) {
        changes.treeOps = true;
        if (op.content.type === "move" || op.content.type === "delete") changes.removals = true;
        const parent = op.content.parent;
        if ((op.content.type === "create" || op.content.type === "move") && parent) {
          changes.parentsWithNewChildren.add(parent as BlockId);
        }
      } else if (op.content.type === "insert" && op.content.key === "type") {
        const node = nodeOfDataMap(op.container);
        if (node) changes.typed.add(node);
      }
    }
  }
  return changes;
}
