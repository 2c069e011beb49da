// What the region commands know of the caret: its region, its neighbours and its edges.
import type { CommandContext, EditorBlock, Wyst } from "../../wyst";
import { ContainerBlock } from "../../wyst";
import { RegionBlock } from "./block.svelte";
import { hasText, previousSibling, selectionIn } from "./moves";
import { regionsOf, type RegionEntry } from "./regions.svelte";

export interface RegionContext {
  region: RegionEntry | undefined;
  previousRegion: RegionEntry | undefined;
  nextRegion: RegionEntry | undefined;
  inTitle: boolean;
  inBodyTextBlock: boolean;
  atStartOfRegion: boolean;
  atEndOfRegion: boolean;
  nextBoundaryRegion: RegionEntry | undefined;
}

export type RegionCommandContext = CommandContext & RegionContext;

/** A text block that is no container and lies at the top level or directly in a region. */
export function isBodyTextBlock(block: EditorBlock): boolean {
  return hasText(block) && !(block instanceof ContainerBlock) && (!block.parent || block.parent instanceof RegionBlock);
}

const contains = (outer: EditorBlock, inner: EditorBlock) => outer === inner || inner.parents.includes(outer);

export function regionContext(wyst: Wyst, context: CommandContext): RegionContext {
  const regions = regionsOf(wyst);
  const block = context.block;
  const region = block && regions?.at(block);
  const selection = selectionIn(block);
  const collapsed = context.isCollapsed && selection !== undefined && selection.from === selection.to;
  const offset = selection?.from ?? 0;
  const inTitle = block instanceof RegionBlock;
  const forwardRegion = block?.findForward((candidate) => candidate instanceof RegionBlock);
  const atStartOfRegion =
    collapsed && offset === 0 && region !== undefined && (inTitle || block!.findBackward(hasText) === region.block);
  let nextBoundaryRegion: RegionEntry | undefined;
  if (collapsed && block && offset === (block.textBehavior?.text.length ?? -1)) {
    const next = block.findForward(hasText);
    const before = next instanceof RegionBlock ? previousSibling(next) : undefined;
    if (before && contains(before, block)) nextBoundaryRegion = regions?.of(next as RegionBlock);
  }
  return {
    region,
    previousRegion: region && regions?.prev(region),
    nextRegion: forwardRegion && regions?.of(forwardRegion),
    inTitle,
    inBodyTextBlock: block !== undefined && isBodyTextBlock(block),
    atStartOfRegion,
    atEndOfRegion: nextBoundaryRegion !== undefined,
    nextBoundaryRegion,
  };
}

/** The region a command acts on: its `region` argument (an entry, a region block or an id), else the caret's. */
export function targetRegion(wyst: Wyst, context: RegionCommandContext, args: unknown): RegionEntry | undefined {
  const given = (args as { region?: unknown } | undefined)?.region;
  const regions = regionsOf(wyst);
  if (given === undefined || given === null) return context.region;
  if (typeof given === "string" || given instanceof RegionBlock) return regions?.of(given);
  const block = (given as { block?: unknown }).block;
  return block instanceof RegionBlock ? regions?.of(block) : undefined;
}
