// Selection bookmarks: a selection remembered by block, path and stable text cursors, so that
// it can be put back after undo, redo or an import even when the text moved underneath it.
import { Cursor } from "loro-crdt";
import type { EditorBlock } from "./block.svelte";
import type { BlockId } from "./ids";
import type { Wyst } from "./wyst.svelte";

export interface BookmarkPoint {
  blockId: BlockId;
  /** The block's indices from the root down, outermost first. */
  path: number[];
  offset: number;
  /** The block's text length when the bookmark was taken. */
  length: number;
  container: string | undefined;
  /** Whether the point is the earlier ("start") or the later ("end") end; a caret is "end". */
  role: "start" | "end";
  /** Encoded cursor at the character after the point. */
  next: Uint8Array | undefined;
  /** Encoded cursor at the character before the point. */
  prev: Uint8Array | undefined;
}

export interface SelectionBookmark {
  anchor: BookmarkPoint;
  focus: BookmarkPoint;
}

export interface Caret {
  block: EditorBlock;
  offset: number;
}

const RESTORE_RETRIES = 3;

function textLength(block: EditorBlock): number {
  return block.textBehavior?.text.length ?? 0;
}

function clamp(value: number, max: number): number {
  return Math.max(0, Math.min(value, max));
}

function pathOf(block: EditorBlock): number[] {
  return [block, ...block.parents].map((at) => at.index).reverse();
}

export function bookmarkPoint(block: EditorBlock, offset: number, role: "start" | "end"): BookmarkPoint {
  const container = block.textBehavior?.container;
  return {
    blockId: block.id,
    path: pathOf(block),
    offset,
    length: textLength(block),
    container: container?.id,
    role,
    next: container?.getCursor(offset)?.encode(),
    prev: container && offset > 0 ? container.getCursor(offset - 1)?.encode() : undefined,
  };
}

/** Whether a hook's answer is a caret (a split answers where the caret goes). */
export function isCaret(value: unknown): value is Caret {
  return (
    typeof value === "object" &&
    value !== null &&
    "block" in value &&
    typeof (value as { offset?: unknown }).offset === "number"
  );
}

export function caretBookmark(caret: Caret): SelectionBookmark {
  const point = bookmarkPoint(caret.block, caret.offset, "end");
  return { anchor: point, focus: point };
}

/** Maps a DOM point to {block, offset}; none inside engine controls or outside the editor. */
function caretAt(wyst: Wyst, node: Node, offset: number): Caret | undefined {
  const selection = wyst.selection;
  if (!selection.owns(node) || selection.closestOwn(node, "[data-wyst-ui]")) return undefined;
  const block = selection.blockAt(node);
  if (!block) return undefined;
  const text = block.textBehavior;
  if (!text || !block.element) return { block, offset: 0 };
  return { block, offset: clamp(text.calculateOffset(node, offset, block.element), text.text.length) };
}

/** The DOM selection as {anchor, focus} carets, when both ends lie in this editor. */
export function selectedCarets(wyst: Wyst): { anchor: Caret; focus: Caret; selection: Selection } | undefined {
  const selection = wyst.selection.domSelection();
  if (!selection?.anchorNode || !selection.focusNode) return undefined;
  const anchor = caretAt(wyst, selection.anchorNode, selection.anchorOffset);
  const focus = caretAt(wyst, selection.focusNode, selection.focusOffset);
  return anchor && focus ? { anchor, focus, selection } : undefined;
}

/** A bookmark of the DOM selection, or none when it is not in this editor. */
export function takeBookmark(wyst: Wyst): SelectionBookmark | undefined {
  const carets = selectedCarets(wyst);
  if (!carets) return undefined;
  const { anchor, focus, selection } = carets;
  if (anchor.block === focus.block && anchor.offset === focus.offset) return caretBookmark(focus);
  let anchorFirst: boolean;
  if (anchor.block === focus.block) {
    anchorFirst = anchor.offset < focus.offset;
  } else {
    const range = selection.anchorNode!.ownerDocument!.createRange();
    range.setStart(selection.anchorNode!, selection.anchorOffset);
    anchorFirst = range.comparePoint(selection.focusNode!, selection.focusOffset) >= 0;
  }
  return {
    anchor: bookmarkPoint(anchor.block, anchor.offset, anchorFirst ? "start" : "end"),
    focus: bookmarkPoint(focus.block, focus.offset, anchorFirst ? "end" : "start"),
  };
}

interface CursorPlace {
  offset: number;
  deleted: boolean;
}

function cursorPlace(wyst: Wyst, bytes: Uint8Array | undefined, shift: number): CursorPlace | undefined {
  if (!bytes) return undefined;
  try {
    const place = wyst.doc.getCursorPos(Cursor.decode(bytes));
    return place ? { offset: place.offset + shift, deleted: place.update !== undefined } : undefined;
  } catch {
    return undefined;
  }
}

function offsetFromCursors(wyst: Wyst, point: BookmarkPoint, length: number): number | undefined {
  const next = cursorPlace(wyst, point.next, 0);
  const prev = point.prev
    ? cursorPlace(wyst, point.prev, 1)
    : point.offset === 0
      ? { offset: 0, deleted: false }
      : undefined;
  let chosen: CursorPlace | undefined;
  if (next && prev) {
    if (next.deleted === prev.deleted) {
      if (next.deleted && length === point.length) return clamp(point.offset, length);
      chosen = point.role === "start" && !prev.deleted ? prev : next;
    } else {
      chosen = next.deleted ? prev : next;
    }
  } else {
    chosen = next ?? prev;
  }
  return chosen ? clamp(chosen.offset, length) : undefined;
}

function offsetIn(wyst: Wyst, block: EditorBlock, point: BookmarkPoint): number {
  const text = block.textBehavior;
  if (!text) return 0;
  const length = text.text.length;
  const fromCursors = text.container.id === point.container ? offsetFromCursors(wyst, point, length) : undefined;
  return fromCursors ?? clamp(point.offset, length);
}

function isLive(wyst: Wyst, block: EditorBlock): boolean {
  return wyst.blocks.get(block.id) === block && !wyst.tree.isNodeDeleted(block.id);
}

const hasText = (block: EditorBlock) => block.textBehavior !== undefined;

/** Where a bookmark point is now; a strict resolution answers none when its block is gone. */
export function resolvePoint(wyst: Wyst, point: BookmarkPoint, strict = false): Caret | undefined {
  const block = wyst.blocks.get(point.blockId);
  if (block && isLive(wyst, block) && hasText(block)) return { block, offset: offsetIn(wyst, block, point) };
  if (strict) return undefined;
  let reached: EditorBlock | undefined;
  let level: readonly EditorBlock[] = wyst.children;
  for (const index of point.path) {
    const next = level[index];
    if (!next) break;
    reached = next;
    level = next.visibleChildren;
  }
  const start = reached ?? wyst.children[0];
  const target = start && (hasText(start) ? start : start.findForward(hasText));
  return target ? { block: target, offset: offsetIn(wyst, target, point) } : undefined;
}

/** Puts a resolved selection in the DOM: a caret when both ends meet, else a range. */
export function placeSelection(wyst: Wyst, anchor: Caret, focus: Caret): void {
  if (anchor.block === focus.block && anchor.offset === focus.offset) {
    wyst.selection.setCursor(focus.block, focus.offset);
    return;
  }
  const from = anchor.block.getDOMPoint(anchor.offset);
  const to = focus.block.getDOMPoint(focus.offset);
  if (from && to) wyst.selection.setBaseAndExtent(from.node, from.offset, to.node, to.offset);
  else wyst.selection.setCursor(focus.block, focus.offset);
}

/** Restores a bookmark after the next UI tick, waiting up to three more ticks for its blocks. */
export async function restoreBookmark(
  wyst: Wyst,
  bookmark: SelectionBookmark,
  options: { scroll: boolean },
): Promise<void> {
  for (let attempt = 0; attempt <= RESTORE_RETRIES; attempt++) {
    await wyst.nextTick();
    const anchor = resolvePoint(wyst, bookmark.anchor);
    const focus = resolvePoint(wyst, bookmark.focus);
    if (!anchor && !focus) return;
    const [from, to] = [anchor ?? focus!, focus ?? anchor!];
    if (!from.block.element || !to.block.element) continue;
    placeSelection(wyst, from, to);
    if (options.scroll) wyst.revealCaret(to.block);
    return;
  }
}
