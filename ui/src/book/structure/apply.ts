// The structure operations on the book editor: each is tried on a snapshot, refused when it adds
// a fault, and carried out as the fewest tree moves in one undoable commit.
import type { BlockId, EditorBlock, Wyst } from "../../wyst";
import { regionConfigOf } from "../region/binding";
import { RegionBlock } from "../region/block.svelte";
import {
  changeLevelResult,
  childrenChanges,
  enterPreviousResult,
  isAcceptable,
  leaveParentResult,
  moveBlocksResult,
  movePlaceResult,
  movePlaceToResult,
  type BlocksTarget,
  type Direction,
  type StructureResult,
} from "./operations";
import { findNode, structureOf, type StructureNode } from "./snapshot";

export type BlockOrId = EditorBlock | BlockId;

export const idOf = (block: BlockOrId): BlockId => (typeof block === "string" ? block : block.id);

/** The parents in the order their children are set: shallower first, so no move makes a cycle. */
function byDepth(result: StructureResult, parents: Iterable<BlockId | undefined>): (BlockId | undefined)[] {
  const depth = (id: BlockId | undefined) => {
    let count = 0;
    for (let at = findNode(result.root, id); at?.parent; at = findNode(result.root, at.parent.id)) count += 1;
    return count;
  };
  return [...parents].sort((a, b) => depth(a) - depth(b));
}

/** Carries the result out on the document; answers whether it committed. */
export async function applyStructure(
  editor: Wyst,
  result: StructureResult | undefined,
  action?: () => void,
): Promise<boolean> {
  const current = structureOf(editor);
  if (!isAcceptable(result, current)) return false;
  const changes = childrenChanges(result, current);
  if (changes.size === 0 && !action) return false;
  const tree = editor.tree;
  await editor.transact(() => {
    action?.();
    for (const parent of byDepth(result, changes.keys())) {
      changes.get(parent)!.forEach((id, index) => {
        const node = tree.getNodeByID(id);
        if (!node || (node.parent()?.id === parent && node.index() === index)) return;
        tree.move(id, parent, index);
      });
    }
  });
  return true;
}

const tried = (editor: Wyst, make: (current: StructureNode) => StructureResult | undefined) =>
  applyStructure(editor, make(structureOf(editor)));

/** The place moves into its previous sibling place, as its last child. */
export function enterPrevious(editor: Wyst, place: BlockOrId): Promise<boolean> {
  return tried(editor, (current) => enterPreviousResult(current, idOf(place)));
}

/** The place, with the siblings after it, leaves its parent to follow it. */
export function leaveParent(editor: Wyst, place: BlockOrId): Promise<boolean> {
  return tried(editor, (current) => leaveParentResult(current, idOf(place)));
}

/** The place changes places with its neighbouring place; loose text stays where it is. */
export function movePlace(editor: Wyst, place: BlockOrId, direction: Direction): Promise<boolean> {
  return tried(editor, (current) => movePlaceResult(current, idOf(place), direction));
}

export function movePlaceTo(
  editor: Wyst,
  place: BlockOrId,
  target: { parent: BlockOrId | undefined; index: number },
): Promise<boolean> {
  const parent = target.parent === undefined ? undefined : idOf(target.parent);
  return tried(editor, (current) => movePlaceToResult(current, idOf(place), { parent, index: target.index }));
}

export type BlocksDestination = { readonly after: BlockOrId } | { readonly place: BlockOrId | undefined };

export const blocksTarget = (target: BlocksDestination): BlocksTarget =>
  "after" in target
    ? { after: idOf(target.after) }
    : { place: target.place === undefined ? undefined : idOf(target.place) };

export function moveBlocksTo(editor: Wyst, blocks: readonly BlockOrId[], target: BlocksDestination): Promise<boolean> {
  return tried(editor, (current) => moveBlocksResult(current, blocks.map(idOf), blocksTarget(target)));
}

/** The result of giving the place the type, or none when that changes nothing. */
export function changeTypeResult(
  editor: Wyst,
  place: BlockOrId,
  typeId: string,
  current = structureOf(editor),
): StructureResult | undefined {
  const block = editor.blocks.get(idOf(place));
  const type = regionConfigOf(editor).types.get(typeId);
  if (!(block instanceof RegionBlock) || !type || block.regionType === typeId) return undefined;
  return changeLevelResult(current, block.id, type.level);
}

/** The place takes the type; the places it can no longer hold follow it; one commit for both. */
export function changePlaceType(editor: Wyst, place: BlockOrId, typeId: string): Promise<boolean> {
  const result = changeTypeResult(editor, place, typeId);
  const block = editor.blocks.get(idOf(place));
  if (!result || !(block instanceof RegionBlock)) return Promise.resolve(false);
  return applyStructure(editor, result, () => block.setRegionType(typeId, { commit: false }));
}
