// The answers that edit the preview as the plan would: a place that is only text unwrapped, a
// place made a part or a chapter, a line made a chapter, and the opening text made a chapter or
// taken out. Each refuses what would break the structure's rules.
import { regionConfigOf, levelOf, type PlaceTypeSet } from "../../book";
import { placeTypeOf } from "../fromManuscript";
import { RegionBlock } from "../../book/region/block.svelte";
import { enclosingRegion, moveInto, placeOf, siblingsOf } from "../../book/region/moves";
import { replaceText } from "../../book/region/runs";
import { anchorOf, changePlaceType, insertPlaceAt, isAcceptable, structureOf } from "../../book/structure";
import { copyStructure, findNode, type StructureNode } from "../../book/structure/snapshot";
import { TextBehavior, type BlockId, type EditorBlock, type Wyst } from "../../wyst";

const levelOfPlace = (editor: Wyst, place: RegionBlock) => levelOf(regionConfigOf(editor), place.regionType);

/** The place before this one under the same parent, then its last place, and so on down. */
function deepestLastChain(place: RegionBlock): RegionBlock[] {
  const previous = siblingsOf(place)[place.index - 1];
  const chain: RegionBlock[] = [];
  for (let at = previous; at instanceof RegionBlock; at = at.children[at.children.length - 1]) chain.push(at);
  return chain;
}

/** Where a moved run goes: before the unwrapped place (where it was), or at the end of a place. */
type Target = { readonly before: RegionBlock } | { readonly endOf: RegionBlock };

interface UnwrapPlan {
  readonly text: readonly EditorBlock[];
  readonly textTo: Target;
  readonly places: readonly RegionBlock[];
  readonly placesTo: Target;
}

function unwrapPlan(editor: Wyst, place: RegionBlock): UnwrapPlan {
  const chain = deepestLastChain(place);
  const deepest = chain[chain.length - 1];
  const text = place.children.filter((child) => !(child instanceof RegionBlock));
  const places = place.children.filter((child): child is RegionBlock => child instanceof RegionBlock);
  const shallowest = Math.min(...places.map((child) => levelOfPlace(editor, child)));
  const holder = [...chain].reverse().find((candidate) => levelOfPlace(editor, candidate) < shallowest);
  return {
    text,
    textTo: deepest ? { endOf: deepest } : { before: place },
    places,
    placesTo: holder ? { endOf: holder } : { before: place },
  };
}

const TITLE_NODE = "unwrap-title" as BlockId;

/** The structure after the plan, the title paragraph standing in as a text node. */
function plannedStructure(editor: Wyst, place: RegionBlock, plan: UnwrapPlan, withTitle: boolean): StructureNode {
  const root = copyStructure(structureOf(editor));
  const { node, parent } = findNode(root, place.id)!;
  const ownNode = (block: EditorBlock) => node.children.find((child) => child.id === block.id)!;
  const put = (to: Target, nodes: StructureNode[]) => {
    if ("endOf" in to) findNode(root, to.endOf.id)!.node.children.push(...nodes);
    else parent!.children.splice(parent!.children.indexOf(node), 0, ...nodes);
  };
  const title: StructureNode[] = withTitle ? [{ id: TITLE_NODE, kind: "text", level: undefined, children: [] }] : [];
  put(plan.textTo, [...title, ...plan.text.map(ownNode)]);
  put(plan.placesTo, plan.places.map(ownNode));
  parent!.children.splice(parent!.children.indexOf(node), 1);
  return root;
}

function moveTo(editor: Wyst, place: RegionBlock, to: Target, blocks: readonly EditorBlock[]): void {
  if ("endOf" in to) moveInto(editor, to.endOf.id, blocks);
  else {
    const here = placeOf(editor, place);
    moveInto(editor, here.parent, blocks, here.index);
  }
}

/**
 * The place's text goes where the place was, or to the end of the place before it; its
 * sub-places under the nearest of those that can hold them; the place's title, unless blank,
 * becomes a paragraph before its text. One commit; false when the rules refuse it.
 */
export async function unwrapPlace(editor: Wyst, place: RegionBlock, titleText: string): Promise<boolean> {
  const plan = unwrapPlan(editor, place);
  const title = titleText.replace(/\n/g, " ");
  const withTitle = title.trim() !== "";
  if (
    !isAcceptable({ root: plannedStructure(editor, place, plan, withTitle), touched: new Set() }, structureOf(editor))
  )
    return false;
  await editor.transact(() => {
    const text = [...plan.text];
    if (withTitle)
      text.unshift(editor.insertPending(editor.defaultBlockType ?? "paragraph", { text: title }, place.id, 0));
    moveTo(editor, place, plan.textTo, text);
    moveTo(editor, place, plan.placesTo, plan.places);
    editor.deleteNode(place.id);
  });
  return true;
}

/** The place becomes a part, or a chapter, of the book's types; the plan's change of type. */
export function placeAsOtherLevel(
  editor: Wyst,
  place: BlockId,
  other: "part" | "chapter",
  types: PlaceTypeSet,
): Promise<boolean> {
  return changePlaceType(editor, place, placeTypeOf(other, types).id);
}

const chapterOf = (editor: Wyst, block: EditorBlock, level: number): RegionBlock | undefined => {
  let at = enclosingRegion(block);
  while (at && levelOfPlace(editor, at) > level) at = enclosingRegion(at);
  return at && levelOfPlace(editor, at) === level ? at : undefined;
};

const textBlocksIn = (block: EditorBlock): EditorBlock[] =>
  block instanceof RegionBlock ? block.children.flatMap(textBlocksIn) : [block];

/**
 * A chapter begins at the block as the plan inserts one: it takes the block and what follows in
 * the places it splits. With `asTitle` the block's text becomes its title and the block goes (it
 * is only emptied when nothing else is in the chapter). Answers the new chapter.
 */
export async function chapterAt(
  editor: Wyst,
  block: EditorBlock,
  types: PlaceTypeSet,
  asTitle: boolean,
): Promise<RegionBlock | undefined> {
  const { id: typeId, level } = placeTypeOf("chapter", types);
  const anchor = anchorOf(editor, block, level, typeId, types) ?? block;
  await insertPlaceAt(editor, typeId, { anchor }, types);
  const live = editor.blocks.get(block.id);
  const chapter = live && chapterOf(editor, live, level);
  if (!chapter || !live || !asTitle) return chapter;
  const title = live.textBehavior?.text.replace(/\n/g, " ").trim() ?? "";
  await editor.transact(() => {
    replaceText(chapter.titleText, title === "" ? [] : [{ insert: title }]);
    const alone = textBlocksIn(chapter).length === 1;
    if (!alone) editor.deleteNode(live.id);
    else if (live.textBehavior instanceof TextBehavior)
      live.textBehavior.delete({ from: 0, to: live.textBehavior.length });
  });
  return chapter;
}

/** Every block before the first place goes, in one transaction. */
export async function removeBlocks(editor: Wyst, blocks: readonly EditorBlock[]): Promise<void> {
  if (blocks.length === 0) return;
  await editor.transact(() => {
    for (const block of blocks) editor.deleteNode(block.id);
  });
}
