// Inserting a fragment at the caret (or at a drop target): its first and last items merge with
// the text around the point, the others become blocks of their own between them, and the whole
// insertion is one undo step.
import type { Delta, LoroTreeNode } from "loro-crdt";
import { ContainerBlock, type EditorBlock, type Props } from "./block.svelte";
import type { Caret } from "./bookmarks";
import type { Fragment, FragmentItem } from "./extension";
import type { BlockId } from "./ids";
import { currentRange, deleteRange } from "./input";
import { fragmentItems, normalizeUnregistered } from "./sanitize";
import type { Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

/** Where a drop puts content: a text position ("inside") or around a block without text. */
export interface PasteTarget {
  block: EditorBlock;
  offset: number;
  side: "inside" | "before" | "after";
}

const hasChildren = (item: FragmentItem) => (item.children?.length ?? 0) > 0;
const runsLength = (runs: readonly Run[] | undefined) =>
  (runs ?? []).reduce((sum, run) => sum + (typeof run.insert === "string" ? run.insert.length : 0), 0);
const clamp = (value: number, max: number) => Math.max(0, Math.min(value, max));

function textInserts(runs: readonly Run[] | undefined): Delta<string>[] {
  return (runs ?? [])
    .filter((run) => typeof run.insert === "string" && run.insert !== "")
    .map(
      (run) =>
        (run.attributes ? { insert: run.insert, attributes: run.attributes } : { insert: run.insert }) as Delta<string>,
    );
}

/** Inserts the runs into the block's text at the offset. */
function insertRuns(block: EditorBlock, offset: number, runs: readonly Run[] | undefined): void {
  const text = block.textBehavior;
  const inserts = textInserts(runs);
  if (!text || inserts.length === 0) return;
  const at = clamp(offset, text.container.length);
  text.container.applyDelta(at > 0 ? [{ retain: at }, ...inserts] : inserts);
}

function typeToCreate(wyst: Wyst, type: string): string | undefined {
  if (wyst.registry.has(type)) return type;
  return wyst.registry.has("paragraph") ? "paragraph" : undefined;
}

/** A block of the item's type (or a paragraph) with its props and runs, under the parent at the index. */
function placeBlock(
  wyst: Wyst,
  item: FragmentItem,
  parentId: BlockId | undefined,
  index: number | undefined,
): EditorBlock | undefined {
  const type = typeToCreate(wyst, item.type);
  if (!type) return undefined;
  const block = wyst.insertPending(type, { ...(item.props ?? {}) }, parentId, index);
  insertRuns(block, 0, item.delta);
  return block;
}

function after(node: LoroTreeNode): { parentId: BlockId | undefined; index: number } {
  return { parentId: node.parent()?.id, index: (node.index() ?? 0) + 1 };
}

/** Creates the item's block after the node (wrapped when its type needs a parent); answers the outermost node placed. */
export function insertPasteBlock(wyst: Wyst, item: FragmentItem, node: LoroTreeNode): LoroTreeNode {
  if (!wyst.registry.has(item.type)) {
    let last = node;
    for (const normalized of normalizeUnregistered(wyst, [item])) {
      if (wyst.registry.has(normalized.type)) last = insertPasteBlock(wyst, normalized, last);
    }
    return last;
  }
  const { parentId, index } = after(node);
  const block = placeBlock(wyst, item, parentId, index);
  if (!block) return node;
  for (const child of item.children ?? []) createPasteBlock(wyst, child, block.id);
  return (wyst.wrapOrphan(block) ?? block).node;
}

/** Creates the item's block as the parent's last child (a root when none), with its children inside it. */
export function createPasteBlock(
  wyst: Wyst,
  item: FragmentItem,
  parentId: BlockId | undefined,
): EditorBlock | undefined {
  if (!wyst.registry.has(item.type)) {
    const created = normalizeUnregistered(wyst, [item]).map((normalized) =>
      wyst.registry.has(normalized.type) ? createPasteBlock(wyst, normalized, parentId) : undefined,
    );
    return created[0];
  }
  const block = placeBlock(wyst, item, parentId, undefined);
  if (!block) return undefined;
  for (const child of item.children ?? []) createPasteBlock(wyst, child, block.id);
  wyst.wrapOrphan(block);
  return block;
}

/** The block and offset the fragment goes to; a non-collapsed selection is deleted first. */
function insertionPoint(wyst: Wyst, target: PasteTarget | undefined): Caret | undefined {
  if (target?.side === "inside") {
    const block = wyst.blocks.get(target.block.id);
    return block && { block, offset: clamp(target.offset, block.textBehavior?.text.length ?? 0) };
  }
  if (target) {
    const type = wyst.defaultBlockType;
    const block = wyst.blocks.get(target.block.id);
    if (!type || !block) return undefined;
    const index = block.index + (target.side === "after" ? 1 : 0);
    const created = wyst.insertPending(type, {}, block.parent?.id, index);
    wyst.wrapOrphan(created);
    return { block: created, offset: 0 };
  }
  const selection = wyst.selection;
  const anchor = selection.anchorBlock;
  if (selection.isCollapsed) return anchor && { block: anchor, offset: anchor.selection?.from ?? 0 };
  const range = currentRange(wyst);
  return range && deleteRange(wyst, range);
}

function ownProps(block: EditorBlock): Props {
  return block instanceof ContainerBlock ? block.clipboardProps() : block.ownProps();
}

/** The first (or last) text block in the node's subtree, read from the tree: the blocks' mirrors follow only at the commit. */
function textBlockIn(wyst: Wyst, node: LoroTreeNode, last: boolean): EditorBlock | undefined {
  const block = wyst.blocks.get(node.id);
  const children = node.children() ?? [];
  const own = block?.textBehavior ? block : undefined;
  for (const child of last ? [...children].reverse() : children) {
    const found = textBlockIn(wyst, child, last);
    if (found) return found;
  }
  return own;
}

function endOf(wyst: Wyst, node: LoroTreeNode): Caret | undefined {
  const block = textBlockIn(wyst, node, true);
  return block && { block, offset: block.textBehavior!.container.length };
}

function startOf(wyst: Wyst, node: LoroTreeNode): Caret | undefined {
  const block = textBlockIn(wyst, node, false);
  return block && { block, offset: 0 };
}

/**
 * Inserts the fragment at the target (else at the selection); answers whether anything was
 * inserted. The items are sanitised first.
 */
export async function insertFragment(
  wyst: Wyst,
  fragment: Fragment,
  { at }: { at?: PasteTarget } = {},
): Promise<boolean> {
  wyst.selection.sync();
  const items = fragmentItems(wyst, fragment);
  if (items.length === 0) return false;
  const point = insertionPoint(wyst, at);
  const text = point?.block.textBehavior;
  if (!point || !text) {
    wyst.warn("insertFragment: anchorBlock has no text behavior");
    return false;
  }
  const { block, offset } = point;

  const accepted = block.acceptPaste(items, { offset });
  if (isCaret(accepted)) {
    wyst.isolateUndoStep();
    await wyst.transact(() => accepted);
    return true;
  }
  if (accepted) return true;

  const adopts = !block.parent || block.parent.adoptsPastedTypes;
  const retypable = text.text === "" && adopts;
  const mayRetype = (item: FragmentItem) =>
    retypable && item.partial === false && item.type !== block.type && wyst.registry.has(item.type);
  const merges = (item: FragmentItem) => !hasChildren(item) && (item.delta !== undefined || mayRetype(item));
  const mergeInto = (item: FragmentItem, at: number) => {
    if (mayRetype(item)) block.retype(item.type, item.props ?? {});
    insertRuns(block, at, item.delta);
  };

  wyst.isolateUndoStep();
  const only = items[0]!;
  if (items.length === 1 && merges(only)) {
    await wyst.transact(() => {
      mergeInto(only, offset);
      return { block, offset: offset + runsLength(only.delta) };
    });
    return true;
  }

  await wyst.transact(() => {
    const tail =
      text.container.length > offset ? (text.container.sliceDelta(offset, text.container.length) as Run[]) : [];
    if (tail.length > 0) text.container.delete(offset, text.container.length - offset);
    const tailBlock = (node: LoroTreeNode, runs: readonly Run[] = []): LoroTreeNode =>
      insertPasteBlock(
        wyst,
        { type: block.type, props: ownProps(block), partial: false, delta: [...runs, ...tail] },
        node,
      );

    const first = items[0]!;
    const doomed =
      offset === 0 &&
      tail.length > 0 &&
      first.delta === undefined &&
      !mayRetype(first) &&
      (block.node.children()?.length ?? 0) === 0;
    let last: LoroTreeNode;
    let caret: Caret | undefined;
    if (merges(first)) {
      mergeInto(first, offset);
      last = block.node;
      caret = { block, offset: offset + runsLength(first.delta) };
    } else last = insertPasteBlock(wyst, first, block.node);

    for (const item of items.slice(1, -1)) last = insertPasteBlock(wyst, item, last);

    if (items.length >= 2) {
      const final = items[items.length - 1]!;
      if (hasChildren(final)) {
        last = insertPasteBlock(wyst, final, last);
        caret = tail.length > 0 ? startOf(wyst, tailBlock(last)) : endOf(wyst, last);
      } else if (tail.length === 0) {
        last = insertPasteBlock(wyst, final, last);
        caret = endOf(wyst, last);
      } else if (final.partial === "end" || final.partial === "both" || final.type === wyst.defaultBlockType) {
        const joined = insertPasteBlock(
          wyst,
          { type: block.type, props: ownProps(block), partial: false, delta: [...(final.delta ?? []), ...tail] },
          last,
        );
        const start = startOf(wyst, joined);
        caret = start && { block: start.block, offset: runsLength(final.delta) };
      } else {
        last = insertPasteBlock(wyst, final, last);
        caret = startOf(wyst, tailBlock(last));
      }
    } else if (tail.length > 0) {
      caret = startOf(wyst, tailBlock(last));
    } else caret = endOf(wyst, last) ?? caret;

    if (doomed && caret && caret.block !== block) block.destroy();
    return caret;
  });
  return true;
}

function isCaret(value: unknown): value is Caret {
  return typeof value === "object" && value !== null && "block" in value && typeof (value as Caret).offset === "number";
}
