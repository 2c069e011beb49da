// A light copy of the book's structure (places and the blocks between them) and the faults that
// a restructuring may not add: operations are tried on such copies, never on the document.
import type { BlockId, EditorBlock, Wyst } from "../../wyst";
import { regionConfigOf } from "../region/binding";
import { levelOf } from "../placeLabels";
import { RegionBlock } from "../region/block.svelte";

export type StructureKind = "root" | "region" | "text";

export interface StructureNode {
  readonly id: BlockId | undefined;
  readonly kind: StructureKind;
  level: number | undefined;
  children: StructureNode[];
  /** A text block whose text is blank and that holds nothing else. */
  readonly blank?: boolean;
}

export const childBlocks = (block: EditorBlock): readonly EditorBlock[] =>
  (block as { children?: readonly EditorBlock[] }).children ?? [];

function nodeOf(block: EditorBlock, editor: Wyst): StructureNode {
  if (block instanceof RegionBlock) {
    const config = regionConfigOf(editor);
    return {
      id: block.id,
      kind: "region",
      level: levelOf(config, block.regionType),
      children: block.children.map((child) => nodeOf(child, editor)),
    };
  }
  const text = block.textBehavior?.text;
  const blank = text !== undefined && text.trim() === "" && childBlocks(block).length === 0;
  return { id: block.id, kind: "text", level: undefined, children: [], blank };
}

export function structureOf(editor: Wyst): StructureNode {
  return {
    id: undefined,
    kind: "root",
    level: undefined,
    children: editor.children.map((block) => nodeOf(block, editor)),
  };
}

export function copyStructure(node: StructureNode): StructureNode {
  return { ...node, children: node.children.map(copyStructure) };
}

/** Every node of the structure, depth first, with its parent. */
export function* walkStructure(
  node: StructureNode,
  parent: StructureNode | undefined = undefined,
): Generator<{ node: StructureNode; parent: StructureNode | undefined }> {
  yield { node, parent };
  for (const child of node.children) yield* walkStructure(child, node);
}

export function findNode(
  root: StructureNode,
  id: BlockId | undefined,
): { node: StructureNode; parent: StructureNode | undefined } | undefined {
  if (id === undefined) return { node: root, parent: undefined };
  for (const entry of walkStructure(root)) if (entry.node.id === id) return entry;
  return undefined;
}

export const isPlace = (node: StructureNode | undefined): boolean => node?.kind === "region";
export const isContainer = (node: StructureNode | undefined): boolean =>
  node?.kind === "region" || node?.kind === "root";

/**
 * The faults of a structure: a text block holding blocks ("inner:"), loose text after a sibling
 * place ("late:"), a place inside a place that is not shallower ("level:").
 */
export function faultsOf(root: StructureNode): Set<string> {
  const faults = new Set<string>();
  for (const { node } of walkStructure(root)) {
    if (node.kind === "text" && node.children.length > 0) faults.add(`inner:${node.id}`);
    let placeBefore = false;
    for (const child of node.children) {
      if (child.kind === "region") {
        placeBefore = true;
        if (node.kind === "region" && (node.level ?? 0) >= (child.level ?? 0)) faults.add(`level:${child.id}`);
      } else if (child.kind === "text" && placeBefore && !child.blank) faults.add(`late:${child.id}`);
    }
  }
  return faults;
}

/** The structure's lists of children: parent id (none for the root) → the child ids in order. */
export function childLists(root: StructureNode): Map<BlockId | undefined, BlockId[]> {
  const lists = new Map<BlockId | undefined, BlockId[]>();
  for (const { node } of walkStructure(root)) {
    if (isContainer(node))
      lists.set(
        node.id,
        node.children.map((child) => child.id!),
      );
  }
  return lists;
}
