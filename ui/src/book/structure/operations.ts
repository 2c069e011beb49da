// The structure operations as changes of a copy of the structure. None touches the document:
// the plan asks them what a move would do, and `apply` carries an accepted result out.
import type { BlockId } from "../../wyst";
import { childLists, copyStructure, faultsOf, findNode, isPlace, type StructureNode } from "./snapshot";

export interface StructureResult {
  readonly root: StructureNode;
  /** The nodes (none for the root) whose children the operation changed. */
  readonly touched: ReadonlySet<BlockId | undefined>;
}

export type Direction = "up" | "down";
export interface PlaceTarget {
  /** The parent place; none for the top level. */
  readonly parent: BlockId | undefined;
  /** Counted among the target's places. */
  readonly index: number;
}
export type BlocksTarget = { readonly after: BlockId } | { readonly place: BlockId | undefined };

/** Runs the change on a fresh copy; no result when it gives up. */
function onCopy(
  current: StructureNode,
  change: (root: StructureNode, touch: (node: StructureNode | undefined) => void) => boolean,
): StructureResult | undefined {
  const root = copyStructure(current);
  const touched = new Set<BlockId | undefined>();
  return change(root, (node) => node && touched.add(node.id)) ? { root, touched } : undefined;
}

/** No new fault: every fault of the result was in the structure already. */
export function isAcceptable(result: StructureResult | undefined, current: StructureNode): result is StructureResult {
  if (!result) return false;
  const before = faultsOf(current);
  for (const fault of faultsOf(result.root)) if (!before.has(fault)) return false;
  return true;
}

/** For every root or place whose children differ from the structure's: its new list of children. */
export function childrenChanges(result: StructureResult, current: StructureNode): Map<BlockId | undefined, BlockId[]> {
  const before = childLists(current);
  const changes = new Map<BlockId | undefined, BlockId[]>();
  for (const [parent, list] of childLists(result.root)) {
    const was = before.get(parent);
    if (!was || was.length !== list.length || was.some((id, index) => id !== list[index])) changes.set(parent, list);
  }
  return changes;
}

export function isEffective(result: StructureResult | undefined, current: StructureNode): result is StructureResult {
  return isAcceptable(result, current) && childrenChanges(result, current).size > 0;
}

/** The parent of the node in the result, when it differs from its parent in the structure. */
export function movesToAnotherParent(result: StructureResult, current: StructureNode, id: BlockId): boolean {
  const before = findNode(current, id);
  const after = findNode(result.root, id);
  return !!before && !!after && before.parent?.id !== after.parent?.id;
}

function place(root: StructureNode, id: BlockId) {
  const found = findNode(root, id);
  return found && isPlace(found.node) && found.parent ? { node: found.node, parent: found.parent } : undefined;
}

export function enterPreviousResult(current: StructureNode, id: BlockId): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    const found = place(root, id);
    if (!found) return false;
    const index = found.parent.children.indexOf(found.node);
    const previous = found.parent.children[index - 1];
    if (!isPlace(previous)) return false;
    found.parent.children.splice(index, 1);
    previous!.children.push(found.node);
    touch(found.parent);
    touch(previous);
    return true;
  });
}

export function leaveParentResult(current: StructureNode, id: BlockId): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    const found = place(root, id);
    if (!found || !isPlace(found.parent)) return false;
    const grandparent = findNode(root, found.parent.id)?.parent;
    if (!grandparent) return false;
    const leaving = found.parent.children.splice(found.parent.children.indexOf(found.node));
    grandparent.children.splice(grandparent.children.indexOf(found.parent) + 1, 0, ...leaving);
    touch(found.parent);
    touch(grandparent);
    return true;
  });
}

export function movePlaceResult(
  current: StructureNode,
  id: BlockId,
  direction: Direction,
): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    const found = place(root, id);
    if (!found) return false;
    const siblings = found.parent.children;
    const places = siblings.filter(isPlace);
    const other = places[places.indexOf(found.node) + (direction === "up" ? -1 : 1)];
    if (!other) return false;
    const at = siblings.indexOf(found.node);
    const otherAt = siblings.indexOf(other);
    siblings[at] = other;
    siblings[otherAt] = found.node;
    touch(found.parent);
    return true;
  });
}

export function movePlaceToResult(
  current: StructureNode,
  id: BlockId,
  target: PlaceTarget,
): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    const found = place(root, id);
    const parent = findNode(root, target.parent)?.node;
    if (!found || !parent || !Number.isInteger(target.index) || target.index < 0) return false;
    if (findNode(found.node, parent.id) && parent.id !== undefined) return false;
    let index = target.index;
    const position = found.parent === parent ? parent.children.filter(isPlace).indexOf(found.node) : -1;
    found.parent.children.splice(found.parent.children.indexOf(found.node), 1);
    if (position >= 0 && position < index) index -= 1;
    const before = parent.children.filter(isPlace)[index];
    parent.children.splice(before ? parent.children.indexOf(before) : parent.children.length, 0, found.node);
    touch(found.parent);
    touch(parent);
    return true;
  });
}

export function moveBlocksResult(
  current: StructureNode,
  ids: readonly BlockId[],
  target: BlocksTarget,
): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    if (ids.length === 0) return false;
    const found = ids.map((id) => findNode(root, id));
    const parent = found[0]?.parent;
    if (!parent) return false;
    const start = parent.children.indexOf(found[0]!.node);
    const consecutive = found.every(
      (entry, offset) =>
        entry?.node.kind === "text" && entry.parent === parent && parent.children[start + offset] === entry.node,
    );
    if (!consecutive) return false;
    const moved = parent.children.splice(start, ids.length);
    touch(parent);
    if ("after" in target) {
      if (ids.includes(target.after)) return false;
      const anchor = findNode(root, target.after);
      if (!anchor?.parent || anchor.node.kind !== "text") return false;
      anchor.parent.children.splice(anchor.parent.children.indexOf(anchor.node) + 1, 0, ...moved);
      touch(anchor.parent);
      return true;
    }
    const into = findNode(root, target.place)?.node;
    if (!into || into.kind === "text") return false;
    into.children.unshift(...moved);
    touch(into);
    return true;
  });
}

/**
 * The place takes the new level; each node from it up to the top level that then holds a place
 * not deeper than itself lets that place go, with the siblings after it, to follow it.
 */
export function changeLevelResult(current: StructureNode, id: BlockId, level: number): StructureResult | undefined {
  return onCopy(current, (root, touch) => {
    const found = place(root, id);
    if (!found) return false;
    found.node.level = level;
    const path: StructureNode[] = [];
    for (let at: StructureNode | undefined = found.node; at && at.kind !== "root"; at = findNode(root, at.id)?.parent)
      path.push(at);
    for (const node of path) {
      const parent = findNode(root, node.id)?.parent;
      const first = node.children.findIndex((child) => isPlace(child) && (child.level ?? 0) <= (node.level ?? 0));
      if (!parent || first < 0) continue;
      const leaving = node.children.splice(first);
      parent.children.splice(parent.children.indexOf(node) + 1, 0, ...leaving);
      touch(node);
      touch(parent);
    }
    return true;
  });
}
