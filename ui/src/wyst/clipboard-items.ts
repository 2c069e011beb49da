// A selected range cut into fragment items, also across nested blocks: what copy, cut and a drag
// put on the clipboard. Each block type answers for its own part; containers through
// `serializeForClipboard`, which a type may override.
import type { ContainerBlock, EditorBlock } from "./block.svelte";
import { CLIPBOARD_FORMAT, type FragmentItem } from "./extension";
import type { BlockRange } from "./input";
import { normalizeRuns, type Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

/** The part of a range a container is asked for; the ends are given only to the blocks holding them. */
export interface ClipboardRange {
  startBlock?: EditorBlock;
  startFrom?: number;
  endBlock?: EditorBlock;
  endTo?: number;
  textOnly?: boolean;
  /** Collects the blocks that gave no item. */
  dropped?: EditorBlock[];
}

/** The options a block's `application/x-wyst+json` serializer receives. */
export interface ItemRange {
  from: number;
  to: number | undefined;
  partial: FragmentItem["partial"];
}

/** Items of a range, with the blocks that gave none (a type this editor does not know). */
export interface RangeItems {
  items: FragmentItem[];
  dropped: EditorBlock[];
}

export type ClipboardAnswer = FragmentItem | FragmentItem[] | undefined;

function contains(block: EditorBlock, inner: EditorBlock | undefined): boolean {
  for (let at = inner; at; at = at.parent) if (at === block) return true;
  return false;
}

function partialOf(starts: boolean, ends: boolean): FragmentItem["partial"] {
  if (starts && ends) return "both";
  if (starts) return "start";
  if (ends) return "end";
  return false;
}

function isItem(value: unknown): value is FragmentItem {
  return typeof value === "object" && value !== null && typeof (value as FragmentItem).type === "string";
}

/**
 * The items of a run of sibling blocks: the first gets the range's start and the last its end
 * when they hold them; containers answer through `serializeForClipboard`, the others through
 * their `application/x-wyst+json` serializer.
 */
export function serializeRun(blocks: readonly EditorBlock[], range: ClipboardRange): FragmentItem[] {
  const items: FragmentItem[] = [];
  blocks.forEach((block, i) => {
    const start = i === 0 && contains(block, range.startBlock);
    const end = i === blocks.length - 1 && contains(block, range.endBlock);
    let answer: ClipboardAnswer;
    const container = block.asContainer();
    if (container) {
      answer = container.serializeForClipboard({
        startBlock: start ? range.startBlock : undefined,
        startFrom: start ? range.startFrom : undefined,
        endBlock: end ? range.endBlock : undefined,
        endTo: end ? range.endTo : undefined,
        textOnly: range.textOnly,
        dropped: range.dropped,
      });
    } else {
      const options: ItemRange = {
        from: start ? (range.startFrom ?? 0) : 0,
        to: end ? range.endTo : undefined,
        partial: partialOf(start, end),
      };
      const value = block.serialize(CLIPBOARD_FORMAT, options);
      if (isItem(value)) answer = value;
      else range.dropped?.push(block);
    }
    if (Array.isArray(answer)) items.push(...answer);
    else if (answer) items.push(answer);
  });
  return items;
}

/** The items of the part of a range that lies in container `B`. */
export function containerItems(B: ContainerBlock, range: ClipboardRange): ClipboardAnswer {
  const { startBlock, endBlock, textOnly = false } = range;
  const childHolding = (inner: EditorBlock | undefined) =>
    inner && inner !== B ? B.children.find((child) => contains(child, inner)) : undefined;
  const startChild = childHolding(startBlock);
  const endChild = childHolding(endBlock);
  const startsInOwn = startBlock === B;
  const endsInOwn = endBlock === B;
  const text = B.textBehavior;

  const isolated = textOnly && B.isolatesSelection && !(startsInOwn && endsInOwn);
  const ownIncluded = text !== undefined && startChild === undefined && !isolated;
  if (endsInOwn && !ownIncluded) return undefined;

  let own: FragmentItem | undefined;
  if (ownIncluded) {
    const from = startsInOwn ? (range.startFrom ?? 0) : 0;
    const to = endsInOwn ? (range.endTo ?? text.text.length) : text.text.length;
    own = {
      type: B.type,
      props: B.clipboardProps(),
      partial: partialOf(startsInOwn, endsInOwn),
      delta: runsBetween(B, from, to),
    };
  }

  let children: FragmentItem[] = [];
  let firstIndex = 0;
  if (!endsInOwn && B.children.length > 0) {
    const first = startChild ? B.children.indexOf(startChild) : 0;
    const last = endChild ? B.children.indexOf(endChild) : B.children.length - 1;
    if (first < 0 || last < 0 || first > last) return own;
    firstIndex = first;
    children = serializeRun(B.children.slice(first, last + 1), range);
  }

  if (own) return children.length > 0 ? { ...own, children } : own;
  if (isolated) return children;
  if (children.length > 0) return { type: B.type, props: B.clipboardPropsFrom(firstIndex), children };
  return undefined;
}

function runsBetween(block: EditorBlock, from: number, to: number): Run[] {
  const container = block.textBehavior?.container;
  if (!container) return [];
  const end = Math.min(to, container.length);
  return from < end ? [...normalizeRuns(container.sliceDelta(Math.max(0, from), end) as Run[])] : [];
}

function topLevel(block: EditorBlock): EditorBlock {
  let at = block;
  while (at.parent) at = at.parent;
  return at;
}

function commonAncestor(a: EditorBlock, b: EditorBlock): EditorBlock | undefined {
  const chain = new Set<EditorBlock>([a, ...a.parents]);
  return [b, ...b.parents].find((block) => chain.has(block));
}

/** The items of a range, cut across the blocks it spans (text only inside blocks that isolate their selection). */
export function rangeItems(wyst: Wyst, range: BlockRange): RangeItems {
  const { startBlock, endBlock } = range;
  let blocks: EditorBlock[];
  if (startBlock === endBlock) blocks = [startBlock];
  else {
    const ancestor = commonAncestor(startBlock, endBlock);
    if (ancestor) blocks = [ancestor];
    else {
      const roots = wyst.children;
      blocks = roots.slice(roots.indexOf(topLevel(startBlock)), roots.indexOf(topLevel(endBlock)) + 1);
    }
  }
  const dropped: EditorBlock[] = [];
  const items = serializeRun(blocks, {
    startBlock,
    startFrom: range.startOffset,
    endBlock,
    endTo: range.endOffset,
    textOnly: true,
    dropped,
  });
  return { items, dropped };
}
