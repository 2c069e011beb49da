// The list structure operations: indenting and outdenting an item, leaving a list, changing the
// kind of an item's list and making a list of another block. They work on the tree's live nodes
// (the block objects follow only after the commit), so several can run in one transaction.
import type { LoroTreeNode } from "loro-crdt";
import type { Caret } from "../../bookmarks";
import type { SplitRecord } from "../../extension";
import { typeOfNode, type EditorBlock, type Props } from "../../block.svelte";
import type { Run } from "../../text-utils";
import { TextBehavior } from "../../text.svelte";
import { swapUids, writeUid } from "../../uids";
import type { Wyst } from "../../wyst.svelte";
import type { ListBlock, ListItem } from "./blocks.svelte";
import { LIST, LIST_ITEM, listKind, listProps, validStart, type ListKind } from "./kinds";

export const isListNode = (node: LoroTreeNode | undefined): node is LoroTreeNode =>
  node !== undefined && typeOfNode(node) === LIST;
export const isItemNode = (node: LoroTreeNode | undefined): node is LoroTreeNode =>
  node !== undefined && typeOfNode(node) === LIST_ITEM;
export const kindOf = (list: LoroTreeNode): ListKind => listKind(list.data.get("listType"));
export const startOf = (list: LoroTreeNode): number | undefined => validStart(kindOf(list), list.data.get("start"));
export const childrenOf = (node: LoroTreeNode): LoroTreeNode[] => node.children() ?? [];

/** A new list node of that kind under the parent at the index. */
export function createList(
  wyst: Wyst,
  kind: ListKind,
  start: number | undefined,
  parent: LoroTreeNode | undefined,
  index: number,
): LoroTreeNode {
  return wyst.insertPending(LIST, listProps(kind, start), parent?.id, index).node;
}

/** A new list node right after another node. */
function listAfter(wyst: Wyst, kind: ListKind, start: number | undefined, anchor: LoroTreeNode): LoroTreeNode {
  return createList(wyst, kind, start, anchor.parent(), (anchor.index() ?? 0) + 1);
}

/** Moves the nodes, in order, to the end of the parent's children. */
export function appendTo(wyst: Wyst, parent: LoroTreeNode, nodes: readonly LoroTreeNode[]): void {
  let at = childrenOf(parent).length;
  for (const node of nodes) {
    if (node.parent()?.id === parent.id && (node.index() ?? 0) < at) at--;
    wyst.tree.move(node.id, parent.id, at++);
  }
}

/** Moves the nodes, in order, right after the anchor. */
export function placeAfter(anchor: LoroTreeNode, nodes: readonly LoroTreeNode[]): LoroTreeNode {
  let previous = anchor;
  for (const node of nodes) {
    node.moveAfter(previous);
    previous = node;
  }
  return previous;
}

function removeWhenEmpty(wyst: Wyst, list: LoroTreeNode): void {
  if (childrenOf(list).length === 0) wyst.tree.delete(list.id);
}

/** The item's last sub-list when it has that kind, else a new one at the end of its children. */
function sublistOf(wyst: Wyst, item: LoroTreeNode, kind: ListKind): LoroTreeNode {
  const children = childrenOf(item);
  const last = children[children.length - 1];
  return isListNode(last) && kindOf(last) === kind ? last : createList(wyst, kind, undefined, item, children.length);
}

/** Nests the item under the item before it; the first item of a list is refused. */
export function indentItem(wyst: Wyst, item: LoroTreeNode): boolean {
  const list = item.parent();
  const index = item.index() ?? 0;
  if (!isListNode(list) || index === 0) return false;
  const previous = childrenOf(list)[index - 1];
  if (!isItemNode(previous)) return false;
  appendTo(wyst, sublistOf(wyst, previous, kindOf(list)), [item]);
  return true;
}

/** Moves a nested item out, after its parent item; the items after it and the parent's later children come along. */
export function outdentItem(wyst: Wyst, item: LoroTreeNode): boolean {
  const inner = item.parent();
  const outerItem = inner?.parent();
  const outerList = outerItem?.parent();
  if (!isListNode(inner) || !isItemNode(outerItem) || !isListNode(outerList)) return false;
  const following = childrenOf(inner).slice((item.index() ?? 0) + 1);
  if (following.length > 0) appendTo(wyst, sublistOf(wyst, item, kindOf(inner)), following);
  const later = childrenOf(outerItem).slice((inner.index() ?? 0) + 1);
  appendTo(wyst, item, later);
  item.moveAfter(outerItem);
  removeWhenEmpty(wyst, inner);
  return true;
}

/**
 * Turns an item of a top-level list into a block of another type after its list; its sub-lists
 * follow it, and the items after it go on in a new list numbered on from it (`bump` off: from
 * its own number, for an item that only stood in for a paste).
 */
export function leaveList(wyst: Wyst, item: LoroTreeNode, type = "paragraph", props: Props = {}, bump = true): boolean {
  const list = item.parent();
  if (!isListNode(list) || isItemNode(list.parent())) return false;
  const index = item.index() ?? 0;
  const following = childrenOf(list).slice(index + 1);
  const sublists = childrenOf(item);
  const kind = kindOf(list);
  const start = (startOf(list) ?? 1) + index + (bump ? 1 : 0);
  item.moveAfter(list);
  const last = placeAfter(item, sublists);
  if (following.length > 0) appendTo(wyst, listAfter(wyst, kind, start, last), following);
  removeWhenEmpty(wyst, list);
  item.data.delete("checked");
  item.data.set("type", type);
  for (const [key, value] of Object.entries(props)) item.data.set(key, value as never);
  return true;
}

/** An item retyped to another type: outdented until it stands in a top-level list, then out of it. */
export function retypeItem(wyst: Wyst, item: LoroTreeNode, type: string, props: Props = {}): boolean {
  while (isItemNode(item.parent()?.parent())) if (!outdentItem(wyst, item)) break;
  return leaveList(wyst, item, type, props);
}

/** Gives one item's list another kind: the whole list when it is the only item, else a list of its own. */
export function convertItem(wyst: Wyst, item: LoroTreeNode, kind: ListKind): boolean {
  const list = item.parent();
  if (!isListNode(list) || kindOf(list) === kind) return false;
  const siblings = childrenOf(list);
  if (siblings.length === 1) {
    list.data.set("listType", kind);
    if (kind !== "ordered") list.data.delete("start");
  } else {
    const index = item.index() ?? 0;
    const old = kindOf(list);
    const start = (startOf(list) ?? 1) + index + 1;
    const following = siblings.slice(index + 1);
    const own = listAfter(wyst, kind, undefined, list);
    appendTo(wyst, own, [item]);
    if (following.length > 0) appendTo(wyst, listAfter(wyst, old, start, own), following);
    removeWhenEmpty(wyst, list);
  }
  if (kind === "todo") item.data.set("checked", false);
  else item.data.delete("checked");
  return true;
}

/**
 * A list of that kind in the block's place, with one item holding the block's runs (its uid
 * passes to the item); the block goes. Answers the item.
 */
export function blockToList(
  wyst: Wyst,
  block: EditorBlock,
  kind: ListKind,
  options: { start?: number; checked?: boolean } = {},
): EditorBlock {
  const text = block.textBehavior;
  const runs: Run[] = text instanceof TextBehavior ? text.runsBetween(0, text.length) : [];
  const list = createList(wyst, kind, options.start, block.node.parent(), block.node.index() ?? 0);
  const props: Props = { delta: runs };
  if (kind === "todo") props.checked = options.checked ?? false;
  const item = wyst.insertPending(LIST_ITEM, props, list.id, 0);
  writeUid(wyst, item, block.uid);
  block.destroy();
  return item;
}

/** An item's split: the tail goes to a new item after it, which takes the item's sub-lists and the caret. */
export function splitItem(wyst: Wyst, list: ListBlock, item: ListItem, split: SplitRecord): Caret {
  item.behavior.delete({ from: split.offset, to: item.behavior.length });
  const props: Record<string, unknown> = { delta: split.delta };
  if (list.listType === "todo") props.checked = false;
  const created = wyst.insertPending(LIST_ITEM, props, list.id, (item.node.index() ?? 0) + 1);
  swapUids(wyst, item, created);
  for (const [index, child] of (item.node.children() ?? []).entries()) wyst.tree.move(child.id, created.id, index);
  return { block: created, offset: 0 };
}
