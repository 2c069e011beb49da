// The book made from an analysed manuscript: the flat list of headings, scene breaks and text
// becomes nested places (parts hold chapters, chapters hold scenes and text), loaded into a book
// editor. The import review's preview is written with it, and "Create the book" stores that preview.
import { LoroDoc, LoroMap, LoroText, type LoroTreeNode } from "loro-crdt";
import type { ContentItem, ContentRun } from "./analysis/types";
import type { BlockId, TextStyle, Wyst } from "../wyst";
import type { JsonBlock } from "../wyst/serializers";
import type { NodeData } from "../wyst/nodeData";
import type { PlaceTypeSet, RegionTypes } from "../book/placeTypes.svelte";

type HeadingItem = Extract<ContentItem, { type: "heading" }>;

/** The place type id and level of each kind of heading; any other kind is a chapter. */
const KINDS: Readonly<Record<string, { id: string; level: number }>> = {
  part: { id: "part", level: 1 },
  chapter: { id: "chapter", level: 2 },
  scene: { id: "scene", level: 3 },
  prologue: { id: "prologue", level: 2 },
  interlude: { id: "interlude", level: 2 },
  epilogue: { id: "epilogue", level: 2 },
  section: { id: "lieu", level: 2 },
};
const CHAPTER = { id: "chapter", level: 2 };
const SCENE_LEVEL = 3;
/** The type of a scene opened by a scene break: never mapped onto the book's types. */
const BREAK_SCENE = "scene";

export function headingKind(item: Pick<HeadingItem, "placeType" | "role">): string {
  return item.placeType ?? (item.role === "scene" ? "scene" : item.role);
}

/** The kind's type id and level, the id mapped onto the book's types when they are given. */
export function placeTypeOf(kind: string, types?: PlaceTypeSet): { id: string; level: number } {
  const { id, level } = KINDS[kind] ?? CHAPTER;
  if (!types || id in types) return { id, level };
  const ids = Object.keys(types);
  return { id: ids.find((candidate) => types[candidate]!.level === level) ?? ids[0] ?? id, level };
}

/** A section keeps its label before its title; the book numbers every other place itself. */
export function placeTitle(item: Pick<HeadingItem, "placeType" | "label" | "title">): string {
  if (item.placeType !== "section") return item.title ?? "";
  return [item.label?.trim() ?? "", item.title ?? ""].filter((part) => part !== "").join(": ");
}

type Holder = JsonBlock & { children: JsonBlock[] };

const region = (regionType: string, title: string): Holder => ({
  type: "region",
  props: { regionType, fields: {} },
  content: title === "" ? [] : [{ text: title }],
  children: [],
});

function runsOf(runs: readonly ContentRun[]): Record<string, unknown>[] {
  return runs
    .filter((run) => run.text !== "")
    .map((run) => ({ text: run.text, ...(run.italic ? { italic: true } : {}), ...(run.bold ? { bold: true } : {}) }));
}

interface Frame {
  readonly level: number;
  readonly block: Holder;
  scene: Holder | undefined;
  sawScene: boolean;
}

export interface ImportedBlocks {
  readonly blocks: JsonBlock[];
  /** In depth-first order of the blocks: the index of the item that made each, or none. */
  readonly references: (number | undefined)[];
}

export function importToBlocks(items: readonly ContentItem[], types?: PlaceTypeSet): ImportedBlocks {
  const madeBy = new Map<JsonBlock, number>();
  const bottom: Frame = { level: 0, block: { type: "root", children: [] }, scene: undefined, sawScene: false };
  const stack: Frame[] = [bottom];
  const top = () => stack[stack.length - 1]!;
  items.forEach((item, index) => {
    if (item.type === "heading") {
      const { id, level } = placeTypeOf(headingKind(item), types);
      while (stack.length > 1 && top().level >= level) stack.pop();
      const parent = top();
      parent.scene = undefined;
      const place = region(id, placeTitle(item));
      parent.block.children.push(place);
      madeBy.set(place, index);
      stack.push({ level, block: place, scene: undefined, sawScene: false });
    } else if (item.type === "sceneBreak") {
      if (stack.length > 1 && top().level === SCENE_LEVEL) stack.pop();
      const frame = top();
      const children = frame.block.children;
      if (!frame.scene && !frame.sawScene && !children.some((child) => child.type === "region")) {
        const first = region(BREAK_SCENE, "");
        first.children.push(...children.splice(0));
        children.push(first);
      }
      frame.sawScene = true;
      const scene = region(BREAK_SCENE, "");
      children.push(scene);
      madeBy.set(scene, index);
      frame.scene = scene;
    } else {
      const content = runsOf(item.runs);
      if (content.length === 0) return;
      const block: JsonBlock = { type: item.type, content };
      const frame = top();
      (frame.scene ?? frame.block).children.push(block);
      madeBy.set(block, index);
    }
  });
  const references: (number | undefined)[] = [];
  const walk = (blocks: readonly JsonBlock[]) => {
    for (const block of blocks) {
      references.push(madeBy.get(block));
      if (Array.isArray(block.children)) walk(block.children);
    }
  };
  walk(bottom.block.children);
  return { blocks: bottom.block.children, references };
}

/** The ids of the editor's blocks, depth first from the top level. */
export function blockIdsDepthFirst(editor: Wyst): BlockId[] {
  const ids: BlockId[] = [];
  const walk = (nodes: readonly LoroTreeNode[]) => {
    for (const node of nodes) {
      ids.push(node.id);
      walk(node.children() ?? []);
    }
  };
  walk(editor.tree.roots());
  return ids;
}

/** Loads the items into the editor; answers the id of the block that each item made. */
export async function buildImportedDocument(
  editor: Wyst,
  items: readonly ContentItem[],
  types: RegionTypes,
): Promise<{ blockIds: Map<number, BlockId> }> {
  const { blocks, references } = importToBlocks(items, types.types);
  const blockIds = new Map<number, BlockId>();
  if (blocks.length === 0) return { blockIds };
  await editor.importJSON({ version: "1", blocks });
  const ids = blockIdsDepthFirst(editor);
  references.forEach((index, at) => {
    const id = ids[at];
    if (index !== undefined && id !== undefined) blockIds.set(index, id);
  });
  return { blockIds };
}

/** The marks that the blocks' content carries, as the editor stores them. */
const MARKS = ["italic", "bold"] as const;

/** What `writeBlock` writes into a node, as the node's data reads whole. */
export function nodeDataOf(block: JsonBlock, id: BlockId): NodeData {
  const data: Record<string, unknown> = { type: block.type };
  for (const [key, value] of Object.entries((block.props ?? {}) as Record<string, unknown>))
    data[key] = key === "fields" ? {} : value;
  data.text = ((block.content ?? []) as Record<string, unknown>[]).map((run) => run.text as string).join("");
  data.uid = `u:${id}`;
  return data;
}

/**
 * Writes the block into its node. Every handle made here is freed at once: a handle left to the
 * garbage collector keeps its engine object alive meanwhile, and a long book leaves hundreds of
 * thousands of them, which makes each write slower than the last.
 */
function writeBlock(node: LoroTreeNode, block: JsonBlock): void {
  const data = node.data;
  data.set("type", block.type as string);
  const props = (block.props ?? {}) as Record<string, unknown>;
  for (const [key, value] of Object.entries(props)) {
    if (key === "fields") freeAll(data.setContainer("fields", new LoroMap()));
    else data.set(key, value as string);
  }
  const detached = new LoroText();
  const text = data.setContainer("text", detached);
  const runs = (block.content ?? []) as Record<string, unknown>[];
  text.insert(0, runs.map((run) => run.text as string).join(""));
  let at = 0;
  for (const run of runs) {
    const end = at + (run.text as string).length;
    for (const mark of MARKS) if (run[mark] === true) text.mark({ start: at, end }, mark, true);
    at = end;
  }
  // Where the editor's own blocks keep their stable id: their node's.
  data.set("uid", `u:${node.id}`);
  freeAll(text, detached, data);
}

const freeAll = (...handles: { free(): void }[]) => handles.forEach((handle) => handle.free());

/** Hears of each block written, and of every `every` blocks written once they are committed. */
export interface WrittenSoFar {
  readonly every: number;
  wrote(block: JsonBlock, id: BlockId): void;
  /** `written` of the `blocks` the whole document holds. */
  committed(doc: LoroDoc, written: number, blocks: number): void;
}

/**
 * The document of the items, written straight into the CRDT tree as a book editor stores its
 * blocks, for an editor to take over as it takes over a book it opens: creating the blocks one by
 * one through an editor costs more with every block, minutes for a long novel of short
 * paragraphs. `styles` are the editor's text styles, which the marks are configured with. The
 * blocks are written depth first, so that what was written so far, and the document of the
 * first `limit` blocks, is the opening of the book.
 */
export function importedDocument(
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
  soFar?: WrittenSoFar,
  limit = Infinity,
): { doc: LoroDoc; blockIds: Map<number, BlockId> } {
  const doc = new LoroDoc();
  if (styles.size > 0) doc.configTextStyle(Object.fromEntries(styles));
  const { blocks, references } = importToBlocks(items, types);
  const tree = doc.getTree("blocks");
  const blockIds = new Map<number, BlockId>();
  let at = 0;
  const write = (level: readonly JsonBlock[], parent: LoroTreeNode | undefined) => {
    for (const block of level) {
      if (at >= limit) return;
      const node = parent ? parent.createNode() : tree.createNode();
      writeBlock(node, block);
      const index = references[at++];
      if (index !== undefined) blockIds.set(index, node.id);
      soFar?.wrote(block, node.id);
      if (soFar && at % soFar.every === 0) {
        doc.commit();
        soFar.committed(doc, at, references.length);
      }
      if (Array.isArray(block.children)) write(block.children as JsonBlock[], node);
      node.free();
    }
  };
  write(blocks, undefined);
  doc.commit();
  return { doc, blockIds };
}
