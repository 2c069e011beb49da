// Where a new place can begin, and what it takes when it begins there. A new place starts at an
// anchor block: that block and what follows it, up to the next place of the same or an outer
// level, move into it, and the deeper places that the cut splits go on in copies inside it.
import { texts } from "../../i18n/texts";
import type { BlockId, Caret, EditorBlock, Wyst } from "../../wyst";
import { regionConfigOf } from "../region/binding";
import { formatIndex, levelOf, roleOfLevel, typeLabel, type LevelRole } from "../placeLabels";
import type { PlaceTypeSet } from "../placeTypes.svelte";
import { RegionBlock } from "../region/block.svelte";
import {
  createDefaultBlock,
  createRegion,
  enclosingRegion,
  firstTextBlock,
  moveInto,
  placeAfter,
  placeOf,
  siblingsOf,
  type Place,
} from "../region/moves";
import { childBlocks } from "./snapshot";

/** Where a new place would begin: at a block, or at the end of the book. */
export interface Spot {
  readonly anchor: EditorBlock | undefined;
}

/** The types a placement offers whose numbers and titles follow the book's levels. */
const TEMPLATE_TYPES: ReadonlySet<string> = new Set(["part", "chapter", "scene"]);

export function placementLevel(editor: Wyst, typeId: string): number {
  const type = regionConfigOf(editor).types.get(typeId);
  if (!type) throw new Error(`no region type "${typeId}"`);
  return type.level;
}

const levelOfPlace = (editor: Wyst, place: RegionBlock) => levelOf(regionConfigOf(editor), place.regionType);

/** The block where a new place of the level would begin when it starts at this block, if any. */
export function anchorOf(
  editor: Wyst,
  block: EditorBlock,
  level: number,
  typeId: string,
  types: PlaceTypeSet,
): EditorBlock | undefined {
  let at = block;
  for (
    let parent = enclosingRegion(at);
    parent && levelOfPlace(editor, parent) >= level && parent.children[0] === at;
    parent = enclosingRegion(at)
  ) {
    at = parent;
  }
  if (at instanceof RegionBlock && levelOfPlace(editor, at) <= level) {
    // A prologue may still open before the first chapter: it is inserted, empty, before it.
    return at.regionType !== typeId && types[typeId]?.optionalTitle === true ? at : undefined;
  }
  return at;
}

/** Every spot for a new place of the type, in document order, the end of the book last. */
export function spotsFor(editor: Wyst, typeId: string, types: PlaceTypeSet): Spot[] {
  const level = placementLevel(editor, typeId);
  const seen = new Set<string>();
  const spots: Spot[] = [];
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      if (block instanceof RegionBlock && block.children.length > 0) {
        walk(block.children);
        continue;
      }
      const anchor = anchorOf(editor, block, level, typeId, types);
      if (anchor && !seen.has(anchor.id)) {
        seen.add(anchor.id);
        spots.push({ anchor });
      }
    }
  };
  walk(editor.children);
  spots.push({ anchor: undefined });
  return spots;
}

/** Every block's position in a depth-first walk of the book. */
export function documentOrder(editor: Wyst): Map<string, number> {
  const order = new Map<string, number>();
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      order.set(block.id, order.size);
      walk(childBlocks(block));
    }
  };
  walk(editor.children);
  return order;
}

interface ChainLink {
  readonly place: RegionBlock;
  /** What the place gives up to the new place. */
  readonly piece: readonly EditorBlock[];
  /** The place is deeper than the new one: it goes on in a copy inside it. */
  readonly continued: boolean;
}

/** Where the new place goes and what it receives. */
export interface InsertionPlan {
  readonly position: Place;
  /** The anchor and what follows it; empty when the new place starts empty. */
  readonly piece: readonly EditorBlock[];
  /** The places around the anchor that the cut splits, innermost first. */
  readonly chain: readonly ChainLink[];
}

/** The siblings after the block up to the first place of the level or an outer one. */
function followingRun(editor: Wyst, level: number, block: EditorBlock): EditorBlock[] {
  const after = siblingsOf(block).slice(block.index + 1);
  const end = after.findIndex((sibling) => sibling instanceof RegionBlock && levelOfPlace(editor, sibling) <= level);
  return end < 0 ? after : after.slice(0, end);
}

const after = (block: EditorBlock) => siblingsOf(block).slice(block.index + 1);

function planAtAnchor(editor: Wyst, anchor: EditorBlock, level: number): InsertionPlan {
  if (anchor instanceof RegionBlock && levelOfPlace(editor, anchor) <= level)
    return { position: placeOf(editor, anchor), piece: [], chain: [] };
  const places: RegionBlock[] = [];
  for (
    let parent = enclosingRegion(anchor);
    parent && levelOfPlace(editor, parent) >= level;
    parent = enclosingRegion(parent)
  )
    places.push(parent);
  if (places.length === 0)
    return { position: placeOf(editor, anchor), piece: [anchor, ...followingRun(editor, level, anchor)], chain: [] };
  const outermost = places[places.length - 1]!;
  return {
    position: placeAfter(editor, outermost),
    piece: [anchor, ...after(anchor)],
    chain: places.map((place) => ({
      place,
      piece: place === outermost ? followingRun(editor, level, place) : after(place),
      continued: levelOfPlace(editor, place) > level,
    })),
  };
}

function planAtEnd(editor: Wyst, level: number): InsertionPlan {
  let last = editor.children[editor.children.length - 1];
  if (!last) return { position: { parent: undefined, index: 0 }, piece: [], chain: [] };
  while (last instanceof RegionBlock && last.children.length > 0) last = last.children[last.children.length - 1]!;
  for (
    let parent = enclosingRegion(last);
    parent && levelOfPlace(editor, parent) >= level;
    parent = enclosingRegion(parent)
  )
    last = parent;
  const position =
    last instanceof RegionBlock && levelOfPlace(editor, last) < level
      ? { parent: last.id, index: last.children.length }
      : placeAfter(editor, last);
  return { position, piece: [], chain: [] };
}

export function insertionPlan(editor: Wyst, spot: Spot, level: number): InsertionPlan {
  return spot.anchor ? planAtAnchor(editor, spot.anchor, level) : planAtEnd(editor, level);
}

/** The blocks the new place would take at the spot (their own blocks aside). */
export function takenAt(editor: Wyst, spot: Spot, level: number): Set<BlockId> {
  const plan = insertionPlan(editor, spot, level);
  return new Set([...plan.piece, ...plan.chain.flatMap((link) => link.piece)].map((block) => block.id));
}

const childCount = (editor: Wyst, parent: BlockId) => editor.tree.getNodeByID(parent)?.children()?.length ?? 0;

/** Inserts a new place of the type at the spot, in one undoable step; the caret goes into it. */
export function insertPlaceAt(editor: Wyst, typeId: string, spot: Spot, types: PlaceTypeSet): Promise<void> {
  const level = placementLevel(editor, typeId);
  const deepest = regionConfigOf(editor).maxLevel;
  const isUntitledScene = (block: EditorBlock) =>
    block instanceof RegionBlock && levelOfPlace(editor, block) === deepest && block.title === "";
  return editor.transact((): Caret => {
    const plan = insertionPlan(editor, spot, level);
    const place = createRegion(editor, typeId, plan.position);
    if (plan.piece.length === 0)
      return { block: createDefaultBlock(editor, { parent: place.id, index: 0 }), offset: 0 };
    // The split places go on in copies, nested from the outermost in.
    const copies = new Map<RegionBlock, RegionBlock>();
    let inner = place;
    for (const link of [...plan.chain].reverse()) {
      if (!link.continued) continue;
      inner = createRegion(editor, link.place.regionType, { parent: inner.id, index: childCount(editor, inner.id) });
      copies.set(link.place, inner);
    }
    moveInto(editor, inner.id, plan.piece);
    plan.chain.forEach((link, index) => {
      const outward = plan.chain[index + 1];
      const into = (outward && copies.get(outward.place)) ?? place;
      moveInto(editor, into.id, link.piece);
    });
    // The caret: in the first text of what the place holds, or in its title when it has one to give.
    const moved = [...plan.piece, ...plan.chain.flatMap((link) => link.piece)];
    const shells = [place, ...copies.values()];
    const optional = types[typeId]?.optionalTitle === true;
    const titled = shells.slice(optional ? 1 : 0).find((shell) => !isUntitledScene(shell));
    const target = titled ?? firstTextBlock(moved, isUntitledScene) ?? place;
    return { block: target, offset: 0 };
  });
}

export interface Ghost {
  readonly num: string;
  readonly n: string;
  readonly title: string;
  readonly deepest: boolean;
}

const NEW_BY_ROLE: Readonly<Record<LevelRole, () => string>> = {
  part: () => texts.placement.newPart,
  chapter: () => texts.placement.newChapter,
  scene: () => texts.placement.newScene,
};

/** What the ghost card says of the new place: its number and its title. */
export function ghostOf(editor: Wyst, typeId: string, types: PlaceTypeSet, placesBefore: number): Ghost {
  const config = regionConfigOf(editor);
  const type = types[typeId];
  const level = placementLevel(editor, typeId);
  const name = type?.name || typeId;
  const numbering = type?.numbering ?? config.types.get(typeId)?.numbering ?? "none";
  const role = roleOfLevel(config, level);
  const title =
    TEMPLATE_TYPES.has(typeId) && numbering !== "none" && role
      ? NEW_BY_ROLE[role]()
      : (type?.newName ?? texts.placement.newOther(name));
  if (level === config.maxLevel) return { num: "* * *", n: "", title, deepest: true };
  if (numbering !== "document") return { num: name, n: "", title, deepest: false };
  const index = placesBefore + 1;
  return {
    num: typeLabel(typeId, index, types),
    n: formatIndex(index, type?.numberStyle ?? "arabic"),
    title,
    deepest: false,
  };
}

export interface DrawerEntry {
  readonly id: string;
  readonly name: string;
  readonly mark: string;
  /** The letter that starts the placement from the drawer; custom entries have none. */
  readonly key: string | undefined;
  readonly level: number;
  readonly base: boolean;
}

const ROLE_KEYS: Readonly<Record<LevelRole, string>> = { part: "P", chapter: "C", scene: "S" };

/** The drawer's entries, by level: the numbered template types first-class, the others custom. */
export function drawerEntries(editor: Wyst, types: PlaceTypeSet, countOf: (typeId: string) => number): DrawerEntry[] {
  const config = regionConfigOf(editor);
  const entries = Object.entries(types)
    .filter(([id]) => config.types.has(id))
    .map(([id, type]): DrawerEntry => {
      const level = placementLevel(editor, id);
      const role = roleOfLevel(config, level);
      const numbering = type.numbering ?? "none";
      const base = TEMPLATE_TYPES.has(id) && numbering !== "none";
      const mark =
        numbering === "document"
          ? formatIndex(countOf(id) + 1, type.numberStyle ?? "arabic")
          : (type.glyph ?? (role === "scene" ? "⁂" : "·"));
      return { id, name: type.name || id, mark, key: base && role ? ROLE_KEYS[role] : undefined, level, base };
    });
  return entries.sort((a, b) => a.level - b.level);
}
