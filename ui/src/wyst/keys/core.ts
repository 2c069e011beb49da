// The commands the engine brings itself: undo, redo and moving blocks among their siblings.
import { EditorBlock } from "../block.svelte";
import { restoreBookmark, takeBookmark } from "../bookmarks";
import type { CommandDefinition } from "../commands";
import type { Wyst } from "../wyst.svelte";

export const CORE_EXTENSION = "core";

/** The blocks root first: the block's ancestors and then the block. */
const chainOf = (block: EditorBlock): EditorBlock[] => [...block.parents].reverse().concat(block);

/**
 * The siblings to move for a selection from `a` to `b`: the outer block when one holds the
 * other, else the siblings spanning the two branches where their ancestor chains part.
 */
export function movingRun(a: EditorBlock, b: EditorBlock): EditorBlock[] {
  const chainA = chainOf(a);
  const chainB = chainOf(b);
  if (chainB.includes(a)) return [a];
  if (chainA.includes(b)) return [b];
  let level = 0;
  while (chainA[level] === chainB[level]) level++;
  const first = chainA[level]!;
  const last = chainB[level]!;
  const siblings = siblingsOf(first);
  const [at, end] = [siblings.indexOf(first), siblings.indexOf(last)];
  return siblings.slice(Math.min(at, end), Math.max(at, end) + 1);
}

function siblingsOf(block: EditorBlock): readonly EditorBlock[] {
  return block.parent ? block.parent.children : block.wyst.children;
}

function namedBlock(wyst: Wyst, args: unknown): EditorBlock | undefined {
  const named = (args as { block?: unknown } | undefined)?.block;
  if (named instanceof EditorBlock) return named;
  return typeof named === "string" ? wyst.blocks.get(named as EditorBlock["id"]) : undefined;
}

/** Moves the selected blocks (or the named one) past their neighbour; answers whether they moved. */
export async function moveBlocks(wyst: Wyst, direction: "up" | "down", args?: unknown): Promise<boolean> {
  const named = namedBlock(wyst, args);
  const anchor = named ?? wyst.selection.anchorBlock ?? wyst.selection.focusBlock;
  const focus = named ?? wyst.selection.focusBlock ?? anchor;
  if (!anchor || !focus) return false;
  const run = movingRun(anchor, focus);
  const siblings = siblingsOf(run[0]!);
  const first = siblings.indexOf(run[0]!);
  const last = first + run.length - 1;
  const neighbour = direction === "up" ? siblings[first - 1] : siblings[last + 1];
  if (!neighbour) return false;
  const bookmark = takeBookmark(wyst);
  await wyst.transact(() => {
    if (direction === "up") neighbour.node.moveAfter(siblings[last]!.node);
    else neighbour.node.moveBefore(siblings[first]!.node);
  });
  if (bookmark) await restoreBookmark(wyst, bookmark, { scroll: true });
  return true;
}

export const coreCommands: Record<string, CommandDefinition> = {
  undo: { label: "Undo", keys: ["Mod-z"], run: (wyst) => void wyst.undo() },
  redo: { label: "Redo", keys: ["Mod-Shift-z", "Mod-y"], run: (wyst) => void wyst.redo() },
  "block:move-up": {
    label: "Move block up",
    keys: ["Mod-Shift-ArrowUp"],
    run: (wyst, _context, args) => void moveBlocks(wyst, "up", args),
  },
  "block:move-down": {
    label: "Move block down",
    keys: ["Mod-Shift-ArrowDown"],
    run: (wyst, _context, args) => void moveBlocks(wyst, "down", args),
  },
};
