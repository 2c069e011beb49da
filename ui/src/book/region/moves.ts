// The tree moves that region commands and novel gestures are made of. They read the mirrored
// blocks (which follow the tree only at the commit) and write the tree's nodes, so a command plans
// from the blocks first and then moves nodes, all in one commit.
import { TextBehavior, type BlockId, type BlockSelection, type EditorBlock, type Run, type Wyst } from "../../wyst";
import { REGION, RegionBlock } from "./block.svelte";

export type Place = { readonly parent: BlockId | undefined; readonly index: number };

export const hasText = (block: EditorBlock): boolean => block.textBehavior !== undefined;

export function defaultTypeOf(wyst: Wyst): string {
  return wyst.defaultBlockType ?? "paragraph";
}

/** The blocks beside the block: its parent's children, or the top-level blocks. */
export function siblingsOf(block: EditorBlock): readonly EditorBlock[] {
  return block.parent ? block.parent.children : block.wyst.children;
}

export function previousSibling(block: EditorBlock): EditorBlock | undefined {
  return siblingsOf(block)[block.index - 1];
}

export function nextSibling(block: EditorBlock): EditorBlock | undefined {
  return siblingsOf(block)[block.index + 1];
}

/** The region that holds the block directly, none at the top level or inside another container. */
export function enclosingRegion(block: EditorBlock): RegionBlock | undefined {
  return block.parent instanceof RegionBlock ? block.parent : undefined;
}

/** Whether the block has no children (a leaf, or an empty container). */
export function childless(block: EditorBlock): boolean {
  return ((block as { children?: readonly EditorBlock[] }).children?.length ?? 0) === 0;
}

/** An empty block of the editor's default type without children. */
export function isEmptyDefaultBlock(block: EditorBlock): boolean {
  return block.type === defaultTypeOf(block.wyst) && childless(block) && block.textBehavior?.text === "";
}

/** The block's place in the tree as it stands now (pending moves included). */
export function placeOf(wyst: Wyst, block: EditorBlock): Place {
  const node = wyst.tree.getNodeByID(block.id);
  return { parent: node?.parent()?.id, index: node?.index() ?? block.index };
}

export function placeAfter(wyst: Wyst, block: EditorBlock): Place {
  const { parent, index } = placeOf(wyst, block);
  return { parent, index: index + 1 };
}

/** Moves the blocks, in order, to directly follow the anchor. */
export function moveAfter(wyst: Wyst, anchor: EditorBlock, blocks: readonly EditorBlock[]): void {
  let previous = wyst.tree.getNodeByID(anchor.id);
  for (const block of blocks) {
    const node = wyst.tree.getNodeByID(block.id);
    if (!node || !previous || node.id === previous.id) continue;
    node.moveAfter(previous);
    previous = node;
  }
}

/** Moves the blocks, in order, into the parent from the index on (the end when none). */
export function moveInto(
  wyst: Wyst,
  parent: BlockId | undefined,
  blocks: readonly EditorBlock[],
  index?: number,
): void {
  const count = () =>
    parent === undefined ? wyst.tree.roots().length : (wyst.tree.getNodeByID(parent)?.children()?.length ?? 0);
  let at = index ?? count();
  for (const block of blocks) {
    const node = wyst.tree.getNodeByID(block.id);
    if (!node) continue;
    // Within the same parent, a node taken from before the index leaves a hole before it.
    const from = node.parent()?.id === parent ? node.index() : undefined;
    const target = from !== undefined && from < at ? at - 1 : at;
    wyst.tree.move(block.id, parent, Math.min(target, count() - (from !== undefined ? 1 : 0)));
    at = target + 1;
  }
}

export function createRegion(wyst: Wyst, type: string, place: Place, props: Record<string, unknown> = {}): RegionBlock {
  return wyst.insertPending(REGION, { ...props, regionType: type }, place.parent, place.index) as RegionBlock;
}

export function createDefaultBlock(wyst: Wyst, place: Place): EditorBlock {
  return wyst.insertPending(defaultTypeOf(wyst), {}, place.parent, place.index);
}

/** Cuts the text block at the offset: the text from there on goes into a new block right after it. */
export function cutBlock(wyst: Wyst, block: EditorBlock, offset: number): EditorBlock {
  const text = block.textBehavior;
  if (!(text instanceof TextBehavior)) throw new Error(`block "${block.type}" has no text to cut`);
  const rest: Run[] = text.runsBetween(offset, text.length);
  text.delete({ from: offset, to: text.length });
  const after = placeAfter(wyst, block);
  return wyst.insertPending(block.type, { delta: rest }, after.parent, after.index);
}

/** Depth first, the first block with a text among the blocks and their descendants. */
export function firstTextBlock(
  blocks: readonly EditorBlock[],
  skip: (block: EditorBlock) => boolean = () => false,
): EditorBlock | undefined {
  for (const block of blocks) {
    if (hasText(block) && !skip(block)) return block;
    const inner = firstTextBlock((block as { children?: readonly EditorBlock[] }).children ?? [], skip);
    if (inner) return inner;
  }
  return undefined;
}

/** The block's own selection, for a region its title's. */
export function selectionIn(block: EditorBlock | undefined): BlockSelection | undefined {
  if (!block) return undefined;
  const text = block.textBehavior;
  return block.selection ?? (text instanceof TextBehavior ? text.selection : undefined);
}
