// The list normaliser: before every commit that touched the block tree (or a block's `type` or
// `listType`), it repairs the list structure around what changed: no empty lists, no list
// directly in a list, only items in a list and only lists in an item, and neighbouring lists of
// one kind merged.
import type { LoroTreeNode } from "loro-crdt";
import type { BlockId } from "../../ids";
import { nodeOfDataMap } from "../../ids";
import type { Wyst } from "../../wyst.svelte";
import { LIST, LIST_ITEM } from "./kinds";
import { appendTo, childrenOf, createList, isItemNode, isListNode, kindOf, placeAfter } from "./structure";

export const MAX_PASSES = 50;

interface ChangeSummary {
  created: Set<BlockId>;
  /** Created or moved nodes. */
  placed: Set<BlockId>;
  /** Moved or deleted nodes. */
  left: Set<BlockId>;
  /** Nodes whose map received `type` or `listType`. */
  changed: Set<BlockId>;
  /** The new parents of created and moved nodes. */
  parents: Set<BlockId>;
}

interface JsonOp {
  container: string;
  content: { type: string; target?: string; parent?: string | null; key?: string };
}

function summarize(wyst: Wyst): ChangeSummary {
  const summary: ChangeSummary = {
    created: new Set(),
    placed: new Set(),
    left: new Set(),
    changed: new Set(),
    parents: new Set(),
  };
  if (wyst.doc.getPendingTxnLength() === 0) return summary;
  const json = wyst.doc.getUncommittedOpsAsJson() as { changes?: { ops: JsonOp[] }[] } | undefined;
  const tree = wyst.tree.id;
  for (const change of json?.changes ?? []) {
    for (const { container, content } of change.ops) {
      if (container === tree) {
        const target = content.target as BlockId | undefined;
        if (!target) continue;
        if (content.type === "create") summary.created.add(target);
        if (content.type === "create" || content.type === "move") {
          summary.placed.add(target);
          if (content.parent) summary.parents.add(content.parent as BlockId);
        }
        if (content.type === "move" || content.type === "delete") summary.left.add(target);
      } else if (content.type === "insert" && (content.key === "type" || content.key === "listType")) {
        const node = nodeOfDataMap(container);
        if (node) summary.changed.add(node);
      }
    }
  }
  return summary;
}

const isEmpty = (summary: ChangeSummary) =>
  summary.placed.size === 0 && summary.left.size === 0 && summary.changed.size === 0;

/** Empty lists left over from an earlier transaction, looked at again in the next one. */
const remembered = new WeakMap<Wyst, Set<BlockId>>();

function live(wyst: Wyst, id: BlockId): LoroTreeNode | undefined {
  if (!wyst.tree.has(id) || wyst.tree.isNodeDeleted(id)) return undefined;
  return wyst.tree.getNodeByID(id);
}

/** The lists and items a pass looks at: what changed, around it, and the lists next to gaps. */
function candidates(wyst: Wyst, summary: ChangeSummary): LoroTreeNode[] {
  const ids = new Set<BlockId>([
    ...summary.placed,
    ...summary.changed,
    ...summary.parents,
    ...(remembered.get(wyst) ?? []),
  ]);
  for (const id of [...summary.placed, ...summary.changed]) {
    const node = live(wyst, id);
    const parent = node?.parent();
    if (parent) ids.add(parent.id);
    if (isListNode(node)) {
      const next = siblingsOf(wyst, node)[(node.index() ?? 0) + 1];
      if (next) ids.add(next.id);
    }
  }
  // Where nodes left a parent, the lists now standing at the gap may have become neighbours.
  for (const id of summary.left) {
    const old = wyst.blocks.get(id)?.parent;
    const siblings = old ? (live(wyst, old.id) ? childrenOf(live(wyst, old.id)!) : []) : wyst.tree.roots();
    for (const sibling of siblings) if (isListNode(sibling)) ids.add(sibling.id);
  }
  const nodes: LoroTreeNode[] = [];
  for (const id of ids) {
    const node = live(wyst, id);
    if (node && (isListNode(node) || isItemNode(node))) nodes.push(node);
  }
  return nodes;
}

function siblingsOf(wyst: Wyst, node: LoroTreeNode): LoroTreeNode[] {
  const parent = node.parent();
  return parent ? childrenOf(parent) : wyst.tree.roots();
}

/** Applies the first rule that fits the list; answers whether it changed something. */
function repairList(wyst: Wyst, list: LoroTreeNode, protectedLists: ReadonlySet<BlockId>): boolean {
  const children = childrenOf(list);
  if (children.length === 0) {
    if (protectedLists.has(list.id)) return false;
    wyst.tree.delete(list.id);
    return true;
  }
  const inner = children.find(isListNode);
  if (inner) {
    for (const child of childrenOf(inner)) child.moveBefore(inner);
    wyst.tree.delete(inner.id);
    return true;
  }
  const strayIndex = children.findIndex((child) => !isItemNode(child));
  if (strayIndex >= 0) {
    const stray = children[strayIndex]!;
    const rest = children.slice(strayIndex + 1);
    stray.moveAfter(list);
    if (rest.length > 0)
      appendTo(wyst, createList(wyst, kindOf(list), undefined, stray.parent(), (stray.index() ?? 0) + 1), rest);
    return true;
  }
  const previous = siblingsOf(wyst, list)[(list.index() ?? 0) - 1];
  if (isListNode(previous) && kindOf(previous) === kindOf(list)) {
    appendTo(wyst, previous, children);
    wyst.tree.delete(list.id);
    return true;
  }
  return false;
}

/** An item holds only lists: anything else, and what follows it, moves out after the item. */
function repairItem(item: LoroTreeNode): boolean {
  const children = childrenOf(item);
  const first = children.findIndex((child) => !isListNode(child));
  if (first < 0) return false;
  placeAfter(item, children.slice(first));
  return true;
}

/**
 * Repairs the list structure of the uncommitted changes; after `maxPasses` passes that still
 * changed something it gives up with a warning, leaving the structure as the last pass left it.
 */
export function normalizeLists(wyst: Wyst, maxPasses = MAX_PASSES): void {
  if (!wyst.blocksByType.get(LIST)?.size && !wyst.blocksByType.get(LIST_ITEM)?.size) return;
  let summary = summarize(wyst);
  if (isEmpty(summary)) return;
  const protectedLists = new Set(
    [...summary.created].filter((id) => {
      const node = live(wyst, id);
      return isListNode(node) && childrenOf(node).length === 0;
    }),
  );
  for (let pass = 0; pass < maxPasses; pass++) {
    let changed = false;
    for (const node of candidates(wyst, summary)) {
      if (!live(wyst, node.id)) continue;
      if (isListNode(node) ? repairList(wyst, node, protectedLists) : repairItem(node)) changed = true;
    }
    if (!changed) {
      const stillEmpty = [...protectedLists].filter((id) => {
        const node = live(wyst, id);
        return node !== undefined && childrenOf(node).length === 0;
      });
      if (stillEmpty.length > 0) remembered.set(wyst, new Set(stillEmpty));
      else remembered.delete(wyst);
      return;
    }
    summary = summarize(wyst);
  }
  wyst.warn(`List normalizer did not converge after ${maxPasses} passes; the list structure may be invalid.`);
}
